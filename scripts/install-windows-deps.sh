#!/usr/bin/env bash
# Installs the Debian packages that the Windows build needs: the MinGW-w64 cross
# compilers (POSIX threads) and widl (mingw-w64-tools, the stubs of NVDA's controller
# client), Wine to run its programs and tests, NSIS for the installer, and a compiler
# cache.
set -euo pipefail

PACKAGES=(
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  mingw-w64-x86-64-dev mingw-w64-tools wine64 wine nsis ninja-build zip dpkg-dev
  xvfb x11-utils x11-apps xdotool netpbm fonts-dejavu-core bc ccache
)

"$(dirname "$0")/apt-install.sh" "${PACKAGES[@]}"
