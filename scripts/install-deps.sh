#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running Kelvaro need.
# Only what is missing is installed; nothing is downloaded from anywhere else.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config clang-format clang libclang-rt-14-dev libtsan2
  qt6-base-dev qt6-base-dev-tools qt6-translations-l10n libqt6svg6
  libgtest-dev libgmock-dev googletest libbenchmark-dev libicu-dev
  libcanberra-dev libcanberra-pulse pulseaudio pulseaudio-utils sox
  g++-mingw-w64-x86-64 mingw-w64-tools xvfb xauth x11-utils x11-apps netpbm
  xdg-utils qt6-qpa-plugins
  desktop-file-utils appstream dpkg-dev
  orca speech-dispatcher at-spi2-core python3-pyatspi xdotool openbox dbus-daemon locales
)

"$(dirname "$0")/apt-install.sh" "${PACKAGES[@]}"

# Orca speaks German only where the German locale exists.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  $SUDO sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
  $SUDO locale-gen >/dev/null
fi
