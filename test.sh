#!/usr/bin/env bash
# Checks that the C++ files are formatted as .clang-format says, builds Kelvaro and runs
# every test: first the normal build with all tests, then the core library and its tests
# again under AddressSanitizer and UndefinedBehaviorSanitizer, the window and dialog tests
# under both as well, the threaded tests (search, hand-over, sound) under
# ThreadSanitizer, each fuzzer for a few thousand inputs, and Kelvaro for Windows under
# Wine: its tests, the packaged program on a virtual display and its installer (when Qt
# for Windows has been built once with scripts/build-qt-windows.sh).
set -euo pipefail
cd "$(dirname "$0")"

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

echo "== Core tests under the sanitizers"
cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=Debug -DKELVARO_SANITIZE=ON \
  -DKELVARO_CORE_ONLY=ON -DKELVARO_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize -j"$JOBS"
(cd build-sanitize && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j"$JOBS" --timeout 600)

echo "== Window and dialog tests under the sanitizers"
# A build of its own: the windows, the dialogs and the commands with their QPointers and
# deletes, on Qt's offscreen platform (about ten minutes on two cores, most of it the
# build).
cmake -S . -B build-sanitize-ui -DCMAKE_BUILD_TYPE=Debug -DKELVARO_SANITIZE=ON \
  -DKELVARO_BENCHMARKS=OFF >/dev/null
cmake --build build-sanitize-ui -j"$JOBS" --target test_ui_haupt
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 LC_ALL=C.UTF-8 \
  build-sanitize-ui/bin/test_ui_haupt --gtest_brief=1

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

echo "== Fuzzers (a short run each; see README for longer ones)"
cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVARO_FUZZ=ON -DKELVARO_CORE_ONLY=ON -DKELVARO_BENCHMARKS=OFF >/dev/null
cmake --build build-fuzz -j"$JOBS"
(cd build-fuzz && ctest --output-on-failure -j"$JOBS" --timeout 600 -L fuzz)

echo "== Windows: the program and its tests, cross-built and run under Wine; the packages"
./scripts/test-windows.sh

echo "== All tests passed"
