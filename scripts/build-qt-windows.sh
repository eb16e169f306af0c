#!/usr/bin/env bash
# Builds Qt for Windows (x86_64-w64-mingw32) once, into a cache folder outside the
# repository, together with GoogleTest for the cross build. Qt's source comes from
# Debian's own source package (the same Qt 6.4.2 and patches the Linux build uses);
# Debian's Qt serves as the host tools. Only what a Widgets program needs is built:
# Core, Gui, Widgets and Test, the windows platform plugin (accessibility through UI
# Automation included), the offscreen platform plugin and the Windows styles.
#
#   KELVARO_WIN_CACHE  the cache folder (default ~/.cache/kelvaro)
#
# Run again, it does nothing when the cache is complete.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${KELVARO_WIN_CACHE:-$HOME/.cache/kelvaro}
qt_prefix=$cache/qt-6.4.2-mingw64
gtest_prefix=$cache/googletest-mingw64
stamp_qt=$qt_prefix/.complete
stamp_gtest=$gtest_prefix/.complete
toolchain=$repo/cmake/mingw64.cmake

if [[ -e $stamp_qt && -e $stamp_gtest ]]; then
  echo "Qt for Windows is ready in $qt_prefix"
  exit 0
fi

start=$(date +%s)
"$repo/scripts/install-deps.sh"
"$repo/scripts/install-windows-deps.sh"

SUDO=""
if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi

work=$cache/work
mkdir -p "$work"

if [[ ! -e $stamp_qt ]]; then
  # Debian's source package: a deb-src entry for the release this machine uses.
  src_list=/etc/apt/sources.list.d/kelvaro-deb-src.sources
  if ! apt-get source --print-uris qt6-base >/dev/null 2>&1; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s %s-updates\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n\nTypes: deb-src\nURIs: http://deb.debian.org/debian-security\nSuites: %s-security\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$codename" "$codename" "$codename" | $SUDO tee "$src_list" >/dev/null
    $SUDO apt-get update -q
  fi
  srcdir=$(ls -d "$work"/qt6-base-*/ 2>/dev/null | head -1 || true)
  if [[ -z $srcdir ]]; then
    (cd "$work" && apt-get source -q qt6-base >/dev/null)
    srcdir=$(ls -d "$work"/qt6-base-*/ | head -1)
  fi
  echo "Qt source: $srcdir"
  build=$work/qt-build
  rm -rf "$build"
  mkdir -p "$build"
  cmake -S "$srcdir" -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$qt_prefix" \
    -DQT_HOST_PATH=/usr \
    -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DQT_QMAKE_TARGET_MKSPEC=win32-g++ \
    -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF \
    -DFEATURE_printsupport=OFF -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_vulkan=OFF -DFEATURE_icu=OFF \
    -DFEATURE_zstd=OFF -DFEATURE_tabletevent=OFF -DFEATURE_direct2d1_1=OFF \
    -DFEATURE_accessibility=ON -DFEATURE_testlib=ON \
    -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF \
    -DFEATURE_system_doubleconversion=OFF -DFEATURE_system_freetype=OFF \
    -DFEATURE_system_harfbuzz=OFF -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF \
    >"$work/qt-configure.log" 2>&1 || {
    tail -40 "$work/qt-configure.log"
    exit 1
  }
  nice -n 19 cmake --build "$build" -j2
  cmake --install "$build" >/dev/null
  touch "$stamp_qt"
  rm -rf "$build"
fi

if [[ ! -e $stamp_gtest ]]; then
  build=$work/gtest-build
  rm -rf "$build"
  cmake -S /usr/src/googletest -B "$build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$gtest_prefix" -DBUILD_SHARED_LIBS=OFF \
    -Dgtest_disable_pthreads=OFF >/dev/null
  nice -n 19 cmake --build "$build" -j2
  cmake --install "$build" >/dev/null
  touch "$stamp_gtest"
  rm -rf "$build"
fi

echo "Qt for Windows built into $qt_prefix in $(($(date +%s) - start)) s"
