#!/usr/bin/env bash
# Makes the two sound cues that tell the user whether a search found anything:
#   Found.wav    a bright rising fifth of plucked notes (E5, then B5)
#   NotFound.wav a soft falling fourth of round sine notes (G4, then D4)
# They differ in direction, pitch and timbre, so they cannot be mistaken for one
# another, and both stay under 0.3 s so that a fast typist is never kept waiting.
# sox's -R makes every run produce the same bytes, so regenerating changes nothing.
# Usage: scripts/make-sounds.sh [output folder]   (default: resources/Sounds)
set -euo pipefail
cd "$(dirname "$0")/.."

OUT=${1:-resources/Sounds}
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

FORMAT=(-r 44100 -b 16 -c 1)

# One note: NAME DURATION FADE-OUT SYNTH-ARGS...
note() {
    local name=$1 length=$2 fadeout=$3
    shift 3
    sox -R -n "${FORMAT[@]}" "$WORK/$name.wav" synth "$length" "$@" fade q 0.004 "$length" "$fadeout"
}

note found1 0.09 0.04 pluck E5
note found2 0.16 0.11 pluck B5
sox -R "$WORK/found1.wav" "$WORK/found2.wav" "${FORMAT[@]}" "$OUT/Found.wav" gain -n -4

note notfound1 0.11 0.05 sine G4
note notfound2 0.17 0.12 sine D4
sox -R "$WORK/notfound1.wav" "$WORK/notfound2.wav" "${FORMAT[@]}" "$OUT/NotFound.wav" gain -n -6

for f in Found NotFound; do
    echo "$OUT/$f.wav: $(soxi -D "$OUT/$f.wav") s"
done
