#!/usr/bin/env bash
# The Windows program itself under Wine, on a virtual display with the windows platform
# plugin: it starts from the packaged program folder on the example data folder, takes a
# search typed through the keyboard (a screenshot shows it), hands a second start over to
# the first, and closes when another program writes "ProgramClose" into the hand-over key.
# Then the installer installs and uninstalls silently. Called by scripts/test-windows.sh
# with its Wine prefix and WINEPATH set up.
#
#   scripts/test-windows-program.sh BUILD
#   KELVARO_SCREENSHOT  where the screenshot goes (default BUILD/kelvaro-windows.png)
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
build=$(realpath "$1")
shot=${KELVARO_SCREENSHOT:-$build/kelvaro-windows.png}
: "${WINEPREFIX:?the Wine prefix of scripts/test-windows.sh}"

fail() {
  echo "FAILED: $*" >&2
  exit 1
}
winpath() { echo "Z:${1//\//\\}"; }

"$repo/scripts/package-windows.sh" "$build" "$build/package" >"$build/package.log"
tail -n 3 "$build/package.log"
folder=$build/package/Kelvaro

# A virtual display of its own.
display=:$((200 + RANDOM % 200))
Xvfb "$display" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
app=
cleanup() {
  [[ -n $app ]] && kill "$app" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

# Settings that open the example phone list; with a settings file there is no question
# about a desktop shortcut at the first start.
user_dir=$WINEPREFIX/drive_c/users/$(whoami)
settings=$user_dir/AppData/Roaming/Kelvaro
mkdir -p "$settings"
printf '[Settings]\r\nDatenPath=%s\\\r\nDatendateiName=Telefon.txt\r\n' \
  "$(winpath "$folder/Daten")" >"$settings/Kelvaro.ini"

windows() { xdotool search --name "$1" 2>/dev/null | wc -l; }
wait_for() { # condition, tenths of a second
  for _ in $(seq "$2"); do eval "$1" && return 0; sleep 0.1; done
  return 1
}

# ---- Start, measured until the main window shows with the current data file ----
start=$(date +%s.%N)
timeout 300 wine "$(winpath "$folder/kelvaro.exe")" >"$build/kelvaro-wine.log" 2>&1 &
app=$!
wait_for '[[ $(windows "Kelvaro V1.0$") -ge 1 ]]' 600 || fail "the main window did not come up"
window=$(xdotool search --name "Kelvaro V1.0$" | head -n 1)
caption() { xdotool getwindowname "$window" 2>/dev/null; }
wait_for '[[ $(caption) == "Telefon.txt - Kelvaro V1.0" ]]' 300 ||
  fail "the example phone list is not the current data file: $(caption)"
echo "Kelvaro's main window is up $(echo "$(date +%s.%N) - $start" | bc | cut -c1-4) s after the start"

# ---- A search typed as a user types it: F3, the text, Enter ----
sleep 1
xdotool windowfocus --sync "$window" 2>/dev/null || true
xdotool key F3
xdotool type --delay 40 0551
xdotool key Return
sleep 2
xwd -root -silent | xwdtopnm 2>/dev/null | pnmtopng >"$shot"
echo "Screenshot of the main window with its results: $shot"

# ---- NVDA: the program's texts reach a running NVDA through our controller client ----
# A stand-in NVDA (its window and its controller server on local RPC) logs every call it
# receives; the program speaks to it through the packaged nvdaControllerClient64.dll.
nvda_log=$build/nvda-calls.log
nvda_ready=$build/nvda.ready
rm -f "$nvda_log" "$nvda_ready"
timeout 300 wine "$(winpath "$build/bin/nvda-standin.exe")" "$(winpath "$nvda_log")" \
  "$(winpath "$nvda_ready")" >/dev/null 2>&1 &
nvda=$!
wait_for '[[ -e $nvda_ready ]]' 300 || fail "the NVDA stand-in did not start"
nvda_said() { grep -v '^testIfRunning$' "$nvda_log" 2>/dev/null || true; }
both() { printf 'speakText %s\nbrailleMessage %s\n' "$1" "$1"; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
typed() { xdotool key ctrl+a && xdotool type --delay 40 "$1" && xdotool key Return; }
expect_keys() { # what, the texts (one a line; each to speech and braille), keys...
  local what=$1 texts=$2 before
  shift 2
  before=$(nvda_said | wc -l)
  "$@"
  local wanted
  wanted=$(while IFS= read -r t; do both "$t"; done <<<"$texts")
  wait_for '[[ $(nvda_said | tail -n +$((before + 1))) == "$wanted" ]]' 100 ||
    fail "$what: NVDA received \"$(nvda_said | tail -n +$((before + 1)) | tr '\n' '|')\"," \
      "expected \"$(tr '\n' '|' <<<"$wanted")\""
  echo "NVDA, $what: $(tr '\n' '|' <<<"$texts")"
}
expect_keys "F3" "Finde:" xdotool key F3
expect_keys "a search that finds nothing" "Nichts gefunden" typed zqxw
expect_keys "a search with results" "Ergebnisse" typed 0551
expect_keys "the entry's detail view" "Eintrag:" xdotool key Return
expect_keys "back in the results" "Ergebnisse" xdotool key Escape
grep -q '^cancelSpeech$' "$nvda_log" && fail "speech was cancelled without an interrupting text"
# NVDA ends: nothing more is sent, and the program goes on as before.
timeout 30 wine taskkill /IM nvda-standin.exe >/dev/null 2>&1 || true
wait_for '! kill -0 "$nvda" 2>/dev/null' 300 || fail "the NVDA stand-in did not end"
sent=$(wc -l <"$nvda_log")
xdotool key F3
typed zqxw
sleep 1
[[ $(wc -l <"$nvda_log") == "$sent" ]] || fail "the program sent to NVDA after it ended"
[[ $(caption) == "Telefon.txt - Kelvaro V1.0" ]] || fail "the program did not go on without NVDA"
echo "NVDA ended: nothing more was sent, the program went on"

# ---- A second start hands over to the first and ends ----
# The user works in another program (Wine's Notepad) when Kelvaro is started again. The
# first instance is held still meanwhile, so that the request can be seen in the key
# before its watcher takes it out.
timeout 120 wine notepad >/dev/null 2>&1 &
notepad=$!
wait_for '[[ $(windows "Notepad|Editor") -ge 1 ]]' 300 || fail "Notepad did not come up"
sleep 1
xdotool windowfocus --sync "$(xdotool search --name "Notepad|Editor" | head -n 1)" 2>/dev/null || true
wait_for '[[ $(xdotool getwindowfocus getwindowname 2>/dev/null) != *"Kelvaro V1.0" ]]' 50 ||
  fail "Notepad did not take the keyboard from Kelvaro"
instance=$(pgrep -P "$app" | head -n 1)
kill -STOP "$instance"
timeout 60 wine "$(winpath "$folder/kelvaro.exe")" >/dev/null 2>&1 || {
  kill -CONT "$instance"
  fail "the second start did not end by itself"
}
request=$(wine reg query "HKCU\\Kelvaro" /v ProgramSetFocus 2>/dev/null | tr -d "\r" | awk "/ProgramSetFocus/ {print \$3}" || true)
kill -CONT "$instance"
[[ $request == 1 ]] || fail "the second start left no front request (\"$request\")"
wait_for '! wine reg query "HKCU\\Kelvaro" >/dev/null 2>&1' 50 ||
  fail "the running instance did not take the front request"
[[ $(windows "Kelvaro V1.0") -eq 1 ]] || fail "a second start opened a window"
# Whether the window comes to the front is the system's decision; under Wine without a
# window manager the keyboard stays where it is, so it is only reported.
echo "A second start left its front request and the running instance took it; the" \
  "keyboard is at \"$(xdotool getwindowfocus getwindowname 2>/dev/null || true)\""
kill "$notepad" 2>/dev/null || true
wait "$notepad" 2>/dev/null || true

# ---- Another program closes it through the hand-over key ----
wine reg add "HKCU\\Kelvaro" /v ProgramClose /t REG_SZ /d 1 /f >/dev/null 2>&1
wait_for '! kill -0 "$app" 2>/dev/null' 300 || fail "ProgramClose did not close Kelvaro"
wait "$app" || fail "Kelvaro ended with exit code $?"
app=
grep -q '^FontName=' "$settings/Kelvaro.ini" || fail "the settings were not saved on closing"
echo "Kelvaro closed on ProgramClose and saved its settings"

# ---- The installer, silent, for the current user ----
installer=$(ls "$build"/package/Kelvaro-*-Setup.exe)
programs=$user_dir/AppData/Local/Programs/Kelvaro
timeout 120 wine "$(winpath "$installer")" /S >/dev/null 2>&1 || fail "the silent installation failed"
wait_for '[[ -e $programs/Uninstall.exe ]]' 300 || fail "nothing installed"
for f in kelvaro.exe kelvaro-suche.exe platforms/qwindows.dll Sounds/Found.wav Daten/Telefon.txt \
  Uninstall.exe; do
  [[ -e $programs/$f ]] || fail "not installed: $f"
done
menu=$(find "$user_dir" -path '*Start Menu/Programs/Kelvaro/Kelvaro.lnk' | head -n 1)
[[ -n $menu ]] || fail "no Start-menu entry"
desktop_link=$(find "$user_dir" -ipath '*Desktop/Kelvaro.lnk' | head -n 1)
[[ -z $desktop_link ]] || fail "a desktop shortcut was made without being chosen"
echo "Installed silently into $programs, with a Start-menu entry"

# The user's own data in the program's data folder survives the uninstaller, and so do
# the settings.
printf 'Meine Liste\r\nEintrag\r\n' >"$programs/Daten/Eigene.txt"
timeout 120 wine "$(winpath "$programs/Uninstall.exe")" /S >/dev/null 2>&1 ||
  fail "the silent uninstallation failed"
# The uninstaller goes on from a copy of itself; the wineserver stays for the whole
# stage, so its end cannot be waited for: the files' going is.
wait_for '[[ ! -e $programs/kelvaro.exe && ! -e $programs/Uninstall.exe && ! -e $menu ]]' 300 ||
  fail "program files or the Start-menu entry left"
[[ -e $programs/Daten/Eigene.txt && -e $programs/Daten/Telefon.txt ]] || fail "the data folder was removed"
[[ -e $settings/Kelvaro.ini ]] || fail "the settings were removed"
echo "Uninstalled silently; the data folder and the settings stayed"
