#!/usr/bin/env bash
# Builds Kelvaro and runs every test: first the normal build with all tests, then the
# core library and its tests again under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps.sh

JOBS=2
export QT_QPA_PLATFORM=offscreen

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

echo "== All tests passed"
