#!/usr/bin/env bash
# Checks that the C++ files are formatted as .clang-format says, builds Kelvaro and runs
# every test: first the normal build with all tests, then the core library and its tests
# and the window and dialog tests again under AddressSanitizer and
# UndefinedBehaviorSanitizer, the threaded tests (search, hand-over, sound) under
# ThreadSanitizer, each fuzzer for a few thousand inputs, and Kelvaro for Windows under
# Wine: its tests, the packaged program on a virtual display and its installer (when Qt
# for Windows has been built once with scripts/build-qt-windows.sh).
set -euo pipefail
cd "$(dirname "$0")"

started=$(date +%s)
stage() { echo "-- $1 done after $(($(date +%s) - started)) s"; }
./scripts/install-deps.sh

JOBS=2
export QT_QPA_PLATFORM=offscreen

echo "== Formatting (.clang-format)"
find src tests bench tools \( -name '*.cpp' -o -name '*.h' \) -print0 |
  xargs -0 clang-format --dry-run --Werror

echo "== Build"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_WERROR=ON >/dev/null
cmake --build build -j"$JOBS"
echo "== Tests"
(cd build && ctest --output-on-failure -j"$JOBS" --timeout 600)
stage "build and tests"

echo "== Core, window and dialog tests under the sanitizers"
# One build serves both: the core's tests, and the windows, the dialogs and the commands
# with their QPointers and deletes on Qt's offscreen platform.
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKELVARO_SANITIZE=ON \
  -DKELVARO_CORE_ONLY=OFF -DKELVARO_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize -j"$JOBS" --target core_tests test_ui_haupt
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$JOBS" --timeout 600 -L '^core$' --no-tests=error)
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LC_ALL=C.UTF-8 \
  build-sanitize/bin/test_ui_haupt --gtest_brief=1
stage "sanitizers"

echo "== Search, hand-over and sound tests under ThreadSanitizer"
cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELVARO_TSAN=ON \
  -DKELVARO_BENCHMARKS=OFF >/dev/null
cmake --build build-tsan -j"$JOBS" --target test_search test_app_platform test_speech_sound
for t in test_search test_app_platform test_speech_sound; do
  # die_after_fork=0: QProcess forks from a process with threads, then execs at once.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/tests/tsan.supp" \
    LC_ALL=C.UTF-8 \
    "build-tsan/bin/$t" --gtest_brief=1
done
stage "ThreadSanitizer"

echo "== Fuzzers (a short run each; see README for longer ones)"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVARO_FUZZ=ON -DKELVARO_CORE_ONLY=ON -DKELVARO_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"$JOBS"
(cd build-fuzz && ctest --output-on-failure -j"$JOBS" --timeout 600 -L fuzz --no-tests=error)
stage "fuzzers"

echo "== Windows: the program and its tests, cross-built and run under Wine; the packages"
./scripts/test-windows.sh
stage "Windows"

echo "== All tests passed in $(($(date +%s) - started)) s"
