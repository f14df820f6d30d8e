#!/usr/bin/env bash
# ON KEY in a real window: window_keys.bas built by tarn as a window program, keys typed
# into it with xdotool, the program's phases and its results read from the file it writes.
# Run on an X display of its own (scripts/with_xvfb.sh).
#   usage: window_keys_test.sh TARN WORK_FOLDER
set -uo pipefail
tarn=$1
work=$2
here=$(cd "$(dirname "$0")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
"$tarn" -c -o "$work/window_keys" "$here/window_keys.bas" || { echo "tarn failed"; exit 1; }
./window_keys &
program=$!
trap 'kill "$program" 2>/dev/null' EXIT

# Waits (up to 20 s) until the program's phase file reads $1.
phase() {
  for _ in $(seq 200); do
    [ "$(tr -d ' \r\n' 2>/dev/null <phase.txt)" = "$1" ] && return 0
    sleep 0.1
  done
  echo "FAILED: phase $1 not reached (phase file: $(cat phase.txt 2>/dev/null))"
  exit 1
}

phase ready
# The title can be set before the window is mapped, and focusing an unmapped window is an
# X error: wait for the window to be visible, then focus it (again if the first try fails).
window=""
for _ in $(seq 200); do
  window=$(xdotool search --onlyvisible --name "tarn keys" 2>/dev/null | head -n 1)
  [ -n "$window" ] && timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null && break
  window=""
  sleep 0.1
done
[ -n "$window" ] || { echo "FAILED: the window never became visible and focused"; exit 1; }
xdotool key F1
sleep 0.3
xdotool key F1
sleep 0.3
xdotool key a
phase stopped
xdotool key F1
sleep 0.3
xdotool key F1
phase off
xdotool key F1
# F1 twice and A once ran their handlers and left INKEY$ empty (2 1 0); two presses while
# stopped ran nothing (2), and KEY(1) ON ran one of them (3); after KEY(1) OFF, F1 reached
# INKEY$ as CHR$(0) + CHR$(59) (2 59).
for _ in $(seq 200); do
  result=$(tr -s " " 2>/dev/null <phase.txt | tr -d "\r\n")
  [ "$result" = " 2 1 0 2 3 2 59" ] && exit 0
  sleep 0.1
done
echo "FAILED: results \"$result\", expected \" 2 1 0 2 3 2 59\""
exit 1
