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
typed_only() { xdotool key ctrl+a && xdotool type --delay 40 "$1"; }
typed() { typed_only "$1" && xdotool key Return; }
wait_for() { # condition, tenths of a second
  for _ in $(seq "$2"); do eval "$1" && return 0; sleep 0.1; done
  return 1
}

# What screen readers get, read through stand-ins of ours (tests/a11y/uia, tests/speech):
# the system's UI Automation core, replaced in this private prefix for the program only,
# logs every provider and event Qt hands it; JAWS's COM object, registered under JAWS's
# class, logs what the JAWS driver sends (JAWS counts as running once its window exists).
uia_log=$build/uia-events.log
jaws_log=$build/jaws-calls.log
rm -f "$uia_log" "$jaws_log"
cp "$build/uia-standin/UIAutomationCore.dll" "$WINEPREFIX/drive_c/windows/system32/"
jaws_class='HKLM\Software\Classes\CLSID\{CCE5B1E5-B2ED-45D5-B09F-8EC54B75ABF4}\InprocServer32'
wine reg add "$jaws_class" /ve /d "$(winpath "$build/bin/jaws-api-standin.dll")" /f >/dev/null 2>&1
wine reg add "$jaws_class" /v ThreadingModel /d Apartment /f >/dev/null 2>&1

# ---- Start, measured until the main window shows with the current data file ----
start=$(date +%s.%N)
WINEDLLOVERRIDES="$WINEDLLOVERRIDES;uiautomationcore=n" KELVARO_UIA_LOG="$(winpath "$uia_log")" \
  KELVARO_JAWS_LOG="$(winpath "$jaws_log")" \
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

# ---- UI Automation: what NVDA and JAWS read by themselves ----
# Qt raises UI Automation events only after a client asked for a window's tree, as a
# screen reader's first request does.
xdotool windowfocus --sync "$window" 2>/dev/null || true
timeout 60 wine "$(winpath "$build/bin/uia-ask-for-tree.exe")" "Telefon.txt - Kelvaro V1.0" ||
  fail "the main window did not answer the request for its UI Automation tree"
wait_for 'grep -q "^tree | Window \"Telefon.txt - Kelvaro V1.0\"" "$uia_log"' 100 ||
  fail "the main window's tree was not handed to UI Automation: $(cat "$uia_log" 2>/dev/null)"
uia_seen=0
# Runs the keys, waits until the log has a line matching the pattern and prints what
# was logged meanwhile.
uia_step() { # what, pattern (grep -E), command...
  local what=$1 pattern=$2
  shift 2
  "$@"
  wait_for 'tail -n +$((uia_seen + 1)) "$uia_log" | grep -qE -- "$pattern"' 100 || {
    tail -n +$((uia_seen + 1)) "$uia_log" | sed 's/^/    /' >&2
    fail "UI Automation, $what: nothing matching /$pattern/"
  }
  sleep 0.5 # the events that follow the awaited one
  echo "UI Automation, $what:"
  tail -n +$((uia_seen + 1)) "$uia_log" | sed 's/^/    /'
  uia_seen=$(wc -l <"$uia_log")
}
# The example phone list's entries with 0551, as the list shows them (sorted).
first='Bäcker Schröder, Hauptstraße 3, 37073 Göttingen, Tel. 0551/48 12 90'
second='Dr. med. Ursula Weiß, Hausärztin, Tel. 0551/39 77 10'
uia_step "F3" '^focus \| Edit "Finde:"' xdotool key F3
uia_step "typing 0551" '"0551"' typed_only 0551
item() { echo "^focus \\| ListItem \"$1\" \\| in List \"Ergebnisse\" .*\\| selected"; }
uia_step "Enter" "$(item "$first")" xdotool key Return
uia_step "Down" "$(item "$second")" xdotool key Down
uia_step "Enter on an entry (detail view)" "^focus \\| Edit \"Eintrag:\".*value \" ?$second\"" \
  xdotool key Return
uia_step "Escape" "$(item "$second")" xdotool key Escape
uia_step "F5 (the notes editor)" '^focus \| [A-Za-z]+ "[^"]+".*\| text "[^"]+' xdotool key F5
uia_step "Down in the notes" '^caret \| .*caret line "' xdotool key Down
uia_step "Ctrl+F4 (closing the notes)" "$(item "$second")" xdotool key ctrl+F4
uia_step "F8 (the chooser)" '^focus \| ListItem "[^"]+" \| in List "Datendateien"' xdotool key F8
uia_step "Ctrl+F4 (closing the chooser)" '^focus \| ListItem "[^"]+" \| in List "Ergebnisse"' \
  xdotool key ctrl+F4
uia_step "Alt+A, S (the font dialog)" '^focus \| [A-Za-z]+ "[^"]+" \| in Window "[^"]+"' \
  xdotool key alt+a s
uia_step "Escape" '^focus \| ListItem "[^"]+" \| in List "Ergebnisse"' xdotool key Escape
if grep -qE '^focus \| [A-Za-z()]+ ""' "$uia_log"; then
  grep -E '^focus \| [A-Za-z()]+ ""' "$uia_log" >&2
  fail "an element took the focus without a name"
fi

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
# What a stand-in received (its "is it running" questions left out), and what it should
# receive for one text: speech and braille (for JAWS's braille a call of its script
# language, double quotes turned into apostrophes).
said() { # reader (nvda or jaws)
  local log=${1}_log
  grep -v '^testIfRunning$' "${!log}" 2>/dev/null || true
}
nvda_wants() { printf 'speakText %s\nbrailleMessage %s\n' "$1" "$1"; }
jaws_wants() { printf 'SayString %s\nRunFunction BrailleString("%s")\n' "$1" "${1//\"/\'}"; }
xdotool windowfocus --sync "$window" 2>/dev/null || true
expect_keys() { # reader (nvda or jaws), what, the texts (one a line), keys...
  local reader=$1 what=$2 texts=$3 before wanted
  shift 3
  before=$(said "$reader" | wc -l)
  "$@"
  wanted=$(while IFS= read -r t; do "${reader}_wants" "$t"; done <<<"$texts")
  wait_for '[[ $(said "$reader" | tail -n +$((before + 1))) == "$wanted" ]]' 100 ||
    fail "$reader, $what: received \"$(said "$reader" | tail -n +$((before + 1)) | tr '\n' '|')\"," \
      "expected \"$(tr '\n' '|' <<<"$wanted")\""
  echo "$reader, $what: $(tr '\n' '|' <<<"$texts")"
}
expect_keys nvda "F3" "Finde:" xdotool key F3
expect_keys nvda "a search that finds nothing" "Nichts gefunden" typed zqxw
expect_keys nvda "a search with results" "Ergebnisse" typed 0551
expect_keys nvda "the entry's detail view" "Eintrag:" xdotool key Return
expect_keys nvda "back in the results" "Ergebnisse" xdotool key Escape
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

# ---- JAWS: the same texts through JAWS's COM object; JAWS before NVDA ----
jaws_ready=$build/jaws.ready
rm -f "$jaws_ready"
timeout 300 wine "$(winpath "$build/bin/jaws-standin.exe")" "$(winpath "$jaws_ready")" \
  >/dev/null 2>&1 &
jaws=$!
wait_for '[[ -e $jaws_ready ]]' 300 || fail "the JAWS stand-in did not start"
expect_keys jaws "a search with results" "Ergebnisse" typed 0551
expect_keys jaws "F3" "Finde:" xdotool key F3
expect_keys jaws "a search that finds nothing" "Nichts gefunden" typed zqxw
expect_keys jaws "a search with results" "Ergebnisse" typed 0551
expect_keys jaws "the entry's detail view" "Eintrag:" xdotool key Return
expect_keys jaws "back in the results" "Ergebnisse" xdotool key Escape
# With NVDA running as well, JAWS is chosen and NVDA gets nothing.
rm -f "$nvda_ready"
timeout 300 wine "$(winpath "$build/bin/nvda-standin.exe")" "$(winpath "$nvda_log")" \
  "$(winpath "$nvda_ready")" >/dev/null 2>&1 &
nvda=$!
wait_for '[[ -e $nvda_ready ]]' 300 || fail "the NVDA stand-in did not start again"
nvda_before=$(said nvda | wc -l)
expect_keys jaws "F3, with NVDA running too" "Finde:" xdotool key F3
[[ $(said nvda | wc -l) == "$nvda_before" ]] || fail "NVDA got texts while JAWS ran"
grep -qE '^(StopSpeech|SayString flush)' "$jaws_log" &&
  fail "JAWS's speech was cut off without an interrupting text"
timeout 30 wine taskkill /IM jaws-standin.exe >/dev/null 2>&1 || true
wait_for '! kill -0 "$jaws" 2>/dev/null' 300 || fail "the JAWS stand-in did not end"
expect_keys nvda "F4, once JAWS has ended" "Ergebnisse" xdotool key F4
timeout 30 wine taskkill /IM nvda-standin.exe >/dev/null 2>&1 || true
wait_for '! kill -0 "$nvda" 2>/dev/null' 300 || fail "the NVDA stand-in did not end"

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
