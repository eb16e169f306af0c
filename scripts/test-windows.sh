#!/usr/bin/env bash
# The Windows stage: cross-builds the core, kelvaro-suche and the core tests for Windows
# (x86_64-w64-mingw32) and runs them under Wine, in a private Wine prefix. Needs Qt for
# Windows in the cache that scripts/build-qt-windows.sh makes; without it, says so and
# does nothing.
#
#   KELVARO_WIN_CACHE  the cache folder (default ~/.cache/kelvaro)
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
cmake -S "$repo" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw64.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DKELVARO_WERROR=ON -DCMAKE_CROSSCOMPILING_EMULATOR="$(command -v wine)" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake >/dev/null
cmake --build "$build" -j2

# A private prefix, made anew: nothing of an earlier run or of the user's Wine is seen.
work=$(mktemp -d)
export WINEPREFIX=$work/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
timeout 300 wine wineboot -i >/dev/null 2>&1
wineserver -p || true # one server for every program of the run: each starts a second sooner
# Qt's and the MinGW runtime's libraries, found where they lie.
gcc_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread_runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")
export WINEPATH="Z:${qt//\//\\}\\bin;Z:${gcc_runtime//\//\\};Z:${pthread_runtime//\//\\}"
# Starting a thread costs far more under Wine: fewer rounds of the randomised search
# comparison (the kill test keeps its 30 kills).
export KELVARO_SEARCH_ROUNDS=8

(cd "$build" && ctest --output-on-failure -j2 --timeout 900)
echo "Windows stage passed in $(($(date +%s) - start)) s"
