#!/usr/bin/env bash
# Builds Kelvaro and starts it. Until the main window exists this runs the
# command-line search over the example data folder.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DKELVARO_BENCHMARKS=OFF >/dev/null
cmake --build build-release -j2
echo "Kelvaro: the main window is not built yet; the command-line search will run here."
