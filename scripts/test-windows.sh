#!/usr/bin/env bash
# The Windows stage: cross-builds Kelvaro, kelvaro-suche and their tests for Windows
# (x86_64-w64-mingw32) and runs the tests under Wine, in a private Wine prefix on a
# virtual display (the tests' windows of the system need one; Qt's windows stay on the
# offscreen platform). Then scripts/test-windows-program.sh starts the packaged program
# with the windows platform, and installs and uninstalls it. Needs Qt for Windows in the
# cache that scripts/build-qt-windows.sh makes; without it, says so and does nothing.
#
#   KELVARO_WIN_CACHE  the cache folder (default ~/.cache/kelvaro)
#   KELVARO_WIN_TESTS  only the test programs whose names match this regular expression
#   KELVARO_WIN_PROGRAM=0  without the program and installer run
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
cache=${KELVARO_WIN_CACHE:-$HOME/.cache/kelvaro}
qt=$cache/qt-6.4.2-mingw64
if [[ ! -e $qt/.complete || ! -e $cache/googletest-mingw64/.complete ]]; then
  echo "Windows stage skipped: no Qt for Windows in $qt."
  echo "Make it once with scripts/build-qt-windows.sh (about 30 minutes on two cores)."
  exit 0
fi
"$repo/scripts/install-windows-deps.sh"
start=$(date +%s)

build=$repo/build-win
# The compiler cache lives beside Qt, outside the repository, with paths taken relative
# to the repository: a fresh clone builds for Windows in minutes instead of half an hour.
export CCACHE_DIR=$cache/ccache CCACHE_BASEDIR=$repo CCACHE_MAXSIZE=4G
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw64.cmake" \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DCMAKE_BUILD_TYPE=Release -DKELVARO_WERROR=ON -DKELVARO_CORE_ONLY=OFF \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
nice -n 10 cmake --build "$build" -j2

# A private prefix, made anew: nothing of an earlier run or of the user's Wine is seen.
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
display=:$((100 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() {
  wineserver -k 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
timeout 300 wine wineboot -i >/dev/null 2>&1
wineserver -p || true # one server for every program of the run: each starts a second sooner
# Qt's and the MinGW runtime's libraries, found where they lie.
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="Z:${qt//\//\\}\\bin;Z:${gcc_runtime//\//\\};Z:${pthread_runtime//\//\\}"
# Starting a thread costs far more under Wine: fewer rounds of the randomised search
# comparison (the kill test keeps its 30 kills).
export KELVARO_SEARCH_ROUNDS=8
# Wine brings no font files of its own for Qt's offscreen platform to find: DejaVu's.
# (Wine drops variables that start with QT_, and passes WINEQT_... on without WINE.)
export WINEQT_QPA_FONTDIR='Z:\usr\share\fonts\truetype\dejavu'

(cd "$build" && ctest --output-on-failure -j2 --timeout 900 ${KELVARO_WIN_TESTS:+-R "$KELVARO_WIN_TESTS"})
if [[ ${KELVARO_WIN_PROGRAM:-1} != 0 ]]; then
  "$repo/scripts/test-windows-program.sh" "$build"
fi
echo "Windows stage passed in $(($(date +%s) - start)) s"
