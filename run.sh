#!/usr/bin/env bash
# Builds Kelvaro and starts it. Until the main window exists, this shows the example
# data folder through the command-line search: every entry of each data file, then a
# search. Usage: ./run.sh [SUCHTEXT ...]
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DKELVARO_BENCHMARKS=OFF >/dev/null
cmake --build build-release -j2 --target kelvaro-suche
suche=build-release/bin/kelvaro-suche
text=("$@")
if ((${#text[@]} == 0)); then text=(bahn); fi
echo "Kelvaro: the main window is still being built; here is the command-line search."
for f in resources/Daten/*.txt; do
  [[ $(basename "$f") == Notizen.txt ]] && continue
  echo
  echo "== $(basename "$f"): search for \"${text[*]}\""
  "$suche" "$f" "${text[@]}" || true
done
