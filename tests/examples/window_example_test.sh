#!/usr/bin/env bash
# A window example: built by tarn, started with TEST on its command line, driven with
# xdotool on an X display of its own (scripts/with_xvfb.sh) and checked through the status
# file it writes (NAME.txt: what POINT read, where the game ended) and, for the graphics
# demo, the window's own pixels. Every wait is bounded; the program is killed on the way out.
#   usage: window_example_test.sh TARN SOURCE.bas WORK_FOLDER
set -uo pipefail
tarn=$1
source=$2
work=$3
name=$(basename "$source" .bas)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
started=$(date +%s%N)
"$tarn" -c -o "$work/$name" "$source" || { echo "tarn failed on $source"; exit 1; }
echo "built in $((($(date +%s%N) - started) / 1000000)) ms, $(stat -c %s "$work/$name") bytes"
./"$name" TEST &
program=$!
trap 'kill "$program" 2>/dev/null' EXIT

fail() {
  echo "FAILED: $*"
  echo "status file $name.txt:"
  cat "$name.txt" 2>/dev/null
  exit 1
}

# The status file's text (written by PRINT #, so with CR LF line ends) with the CRs left
# out, runs of spaces squeezed and the lines' ends trimmed.
status() {
  [ -f "$name.txt" ] || return 0
  tr -d '\r' <"$name.txt" | tr -s ' ' | sed 's/^ //; s/ $//'
}

# Waits (up to 20 s) until the status file reads $1.
wait_status() {
  for _ in $(seq 200); do
    [ "$(status)" = "$1" ] && return 0
    sleep 0.1
  done
  fail "status \"$1\" not reached"
}

# The window with the title $1 once it is visible, focused (focusing an unmapped window is
# an X error, so it is tried again until it holds).
window=""
find_window() {
  for _ in $(seq 200); do
    window=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n 1)
    [ -n "$window" ] && timeout 5 xdotool windowfocus --sync "$window" 2>/dev/null && return 0
    sleep 0.1
  done
  fail "the window \"$1\" never became visible and focused"
}

# Waits (up to 10 s) for the program to end with exit code 0: the examples end with SYSTEM,
# which closes the window without waiting for a key.
wait_end() {
  for _ in $(seq 100); do
    if ! kill -0 "$program" 2>/dev/null; then
      wait "$program" || fail "the program ended with exit code $?"
      return 0
    fi
    sleep 0.1
  done
  fail "the program did not end"
}

# The colour of the window's pixel (x, y) as "r g b" (0-255), read from the X server.
pixel() {
  import -window "$window" -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null |
    sed -n 's/.*srgb(\([0-9]*\),\([0-9]*\),\([0-9]*\)).*/\1 \2 \3/p'
}

# Checks that pixel ($1, $2) has the PALETTE colour with the 6-bit parts $3 $4 $5 (each
# scaled to 0-255 with some room, as the 6-bit parts may be widened by 4 or by 255 / 63).
expect_pixel() {
  local got r g b want
  got=$(pixel "$1" "$2")
  read -r r g b <<<"$got"
  for want in "$3:${r:-x}" "$4:${g:-x}" "$5:${b:-x}"; do
    local part=${want%%:*} value=${want#*:}
    [[ "$value" =~ ^[0-9]+$ ]] || fail "pixel ($1, $2) unreadable: \"$got\""
    local expected=$((part * 255 / 63))
    ((value >= expected - 6 && value <= expected + 6)) ||
      fail "pixel ($1, $2) is $got, expected about $(($3 * 255 / 63)) $(($4 * 255 / 63)) $(($5 * 255 / 63))"
  done
}

case $name in
  graphics_demo)
    # The picture, as POINT reads it back: each statement drew its attribute where it should.
    wait_status "$(printf '%s\n' "sky 1 4" "sun 14 14" "sea 9 10 11" "rock 6 6" "tower 7 12 15" \
      "beam 15 15")"
    find_window "graphics demo"
    # The window's pixels: the attributes show the colours PALETTE gave them, not the defaults.
    sleep 0.5
    expect_pixel 400 260 63 50 0 # the sun (attribute 14 is yellow by default)
    expect_pixel 150 195 50 0 0  # a red stripe of the tower (attribute 12)
    expect_pixel 600 10 8 4 24   # the top band of the sky (attribute 1)
    xdotool key space            # the picture was read: the program ends
    wait_end
    ;;
  catch)
    wait_status "ready"
    find_window "catch"
    # Five steps left and two right from column 38, two columns a step; the keys wait in the
    # keyboard buffer and the game takes one a frame, so Esc, typed last, is read last.
    xdotool key Left Left Left Left Left Right Right
    sleep 0.5
    xdotool key Escape
    wait_end
    read -r _ basket _ moves _ rate <<<"$(status)"
    [ "$basket $moves" = "32 7" ] || fail "basket and moves \"$basket $moves\", expected \"32 7\""
    # _LIMIT 20 holds the frame rate; without it the loop runs far faster.
    if ! [[ "$rate" =~ ^[0-9]+$ ]] || ((rate < 1 || rate > 22)); then
      fail "frame rate \"$rate\""
    fi
    ;;
  sketch)
    wait_status "ready"
    find_window "sketch"
    # Without a window manager the window starts one pixel off the screen: put it at the
    # origin so that window pixels are the screen's.
    xdotool windowmove --sync "$window" 0 0
    # Pick the red box (attribute 4, pixels 160-199 of the bar), then drag a stroke.
    xdotool mousemove --window "$window" 181 17 sleep 0.2 mousemove --window "$window" 180 16
    xdotool click 1 sleep 0.2
    xdotool mousemove --window "$window" 100 200 sleep 0.2
    xdotool mousedown 1 sleep 0.2
    xdotool mousemove --window "$window" 200 200 sleep 0.2
    xdotool mousemove --window "$window" 300 200 sleep 0.2
    xdotool mouseup 1 sleep 0.3
    xdotool key Escape
    wait_end
    expected=$(printf '%s\n' "ink 4 strokes 1" "stroke 100 200 300 200 middle 4 below 0")
    [ "$(status)" = "$expected" ] || fail "expected \"$expected\""
    ;;
  clock)
    # After three ticks the program writes its status and stops at SYSTEM.
    find_window "clock"
    for _ in $(seq 200); do
      [ "$(status | wc -l)" -eq 3 ] && break
      sleep 0.1
    done
    wait_end
    read -r -d '' -a fields <<<"$(status)"
    # ticks 3 / first to third: N.N s / second hand 12
    [ "${fields[*]:0:2}" = "ticks 3" ] || fail "not three ticks"
    [ "${fields[*]:7:3}" = "second hand 12" ] || fail "the second hand is not where it was drawn"
    tenths=${fields[5]/./}
    if ! [[ "$tenths" =~ ^[0-9]+$ ]] || ((10#$tenths < 18 || 10#$tenths > 30)); then
      fail "first to third tick ${fields[5]} s, expected about 2"
    fi
    ;;
  *)
    fail "no test for $name"
    ;;
esac
echo "ok: $(status | tr '\n' '/')"
