#!/usr/bin/env bash
# Builds Kelvaro (release) and starts it. The example data folder is placed beside the
# program as its default data folder when none is there yet. Without a display, Kelvaro
# runs on a virtual display (Xvfb); a screenshot of its main window showing a search is
# saved as a PNG, and the program is ended again.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DKELVARO_BENCHMARKS=OFF >/dev/null
cmake --build build-release -j2 --target kelvaro kelvaro-suche
bin=build-release/bin
if [[ ! -e $bin/Daten ]]; then
  cp -r resources/Daten "$bin/Daten"
fi

if [[ -n ${DISPLAY:-} || -n ${WAYLAND_DISPLAY:-} ]]; then
  exec "$bin/kelvaro"
fi

# No display: a virtual one, just long enough for a picture of the main window with the
# results of a search.
shot=$PWD/kelvaro-screenshot.png
work=$(mktemp -d)
trap 'kill "${app:-}" "${xvfb:-}" 2>/dev/null || true; rm -rf "$work"' EXIT
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 50); do xdpyinfo -display "$display" >/dev/null 2>&1 && break; sleep 0.1; done
# Private settings and runtime folders; the settings open the example phone list.
mkdir -m 700 "$work/run"
mkdir -p "$work/config/Kelvaro"
printf '[Settings]\r\nDatenPath=%s/\r\nDatendateiName=Telefon.txt\r\n' "$PWD/$bin/Daten" > "$work/config/Kelvaro/Kelvaro.ini"
DISPLAY=$display QT_QPA_PLATFORM=xcb XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" \
  "$bin/kelvaro" >/dev/null 2>&1 &
app=$!
for _ in $(seq 100); do
  xwininfo -display "$display" -root -tree 2>/dev/null | grep -q 'Kelvaro V1.0' && break
  sleep 0.1
done
sleep 1
# A search as a user types it (F3: the search field; Enter: the results), so that the
# picture shows what Kelvaro looks like at work.
# With no window manager the window gets the keyboard only when given it.
DISPLAY=$display xdotool search --name 'Kelvaro V1.0' windowfocus --sync 2>/dev/null || true
DISPLAY=$display xdotool key F3 type --delay 40 0551
DISPLAY=$display xdotool key Return
sleep 1
xwd -root -display "$display" | xwdtopnm 2>/dev/null | pnmtopng > "$shot"
echo "No display here: Kelvaro ran on a virtual display; its main window is in $shot"
