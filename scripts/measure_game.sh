#!/usr/bin/env bash
# Measures Hallway Breakout as a player runs it (a report, not a test): start-up time to
# the first frame, the CPU use of every thread while the game waits at the prompt (and of
# the whole process, renderer threads included), the time from a key press to the frame
# that shows it (20 keys) and the runtime's own share of that time (key_latency: key event
# to the program's read, frame published to pixels), the peak and the private memory; then,
# through scripts/display_cpu.sh, the CPU of static screens (a SCREEN 12 program waiting,
# END's prompt) and of moving ones. Runs the release build on a private Xvfb display and leaves
# a picture of the game in docs/hallway.png.
#   usage: scripts/measure_game.sh [idle seconds, at least 10]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-10}
if awk -v s="$seconds" 'BEGIN { exit !(s < 10) }'; then seconds=10; fi

build=build/measure
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" --target hallway game_measure display_program key_latency -j2 >/dev/null

# shellcheck source=scripts/lib/xvfb.sh
source scripts/lib/xvfb.sh
xvfb_start /dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"; xvfb_stop' EXIT

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg) before the run"
"$build/tests/game/game_measure" "$build/hallway" "$seconds" "$work/game.ppm"
mkdir -p docs
convert "$work/game.ppm" docs/hallway.png && echo "picture: docs/hallway.png"
"$build/tests/display/key_latency" "$build/tests/display/display_program" 20
bash scripts/display_cpu.sh "$build/tests/display/display_program" "$seconds"
echo "targets: at the prompt the whole process <= 2.5 % of a core, runtime threads <= 1 %;"
echo "a static screen (idle12, end12) <= 0.3 %; private memory <= 30 MB at the prompt;"
echo "runtime's share of key to frame median <= 5 ms; key to frame median <= 30 ms,"
echo "worst <= 50 ms; intro frame <= 100 ms after the calendar-second wait"
