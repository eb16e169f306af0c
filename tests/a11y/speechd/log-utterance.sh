#!/bin/sh
# One line per utterance, written when speaking starts: seconds since 1970, a blank,
# the text on one line. The pause stands in for the time a voice needs, so that
# interruptions happen as they would with a real voice.
printf '%s %s\n' "$(date +%s.%N)" "$(printf '%s' "$1" | tr '\n' ' ')" >>"$KELVARO_SPOKEN_LOG"
sleep "${KELVARO_SPEECH_SECONDS:-0.2}"
