#!/usr/bin/env bash
# Installs what is missing, then builds and runs every test: the normal build, an
# AddressSanitizer + UndefinedBehaviorSanitizer build and a ThreadSanitizer build, with
# the window tests each on an Xvfb display of its own. Extra steps live in scripts/ci.d/.
set -uo pipefail
cd "$(dirname "$0")/.." || exit 1
bash scripts/install.sh || exit 1
start=$(date +%s)

# A private X server for what needs a display outside the window suites (which start one
# of their own for every test: tests/support/private_display/), such as the game under wine.
# shellcheck source=scripts/lib/xvfb.sh
source scripts/lib/xvfb.sh
xvfb_start /tmp/xvfb-test.log || exit 1

failed=0
run_build() {  # name, tests left out (a ctest regular expression, '' for none), cmake arguments...
  local name=$1 skip=$2; shift 2
  local filter=()
  [ -n "$skip" ] && filter=(-E "$skip")
  local began=$SECONDS
  echo "==== build: $name"
  cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null || { failed=1; return; }
  cmake --build "build/$name" || { failed=1; return; }
  echo "==== test: $name (built in $((SECONDS - began)) s)"
  began=$SECONDS
  (cd "build/$name" && ctest --output-on-failure -j2 --timeout 600 "${filter[@]}") || failed=1
  echo "==== tested $name in $((SECONDS - began)) s"
}

# Every suite runs in the normal and the ASan + UBSan builds. ThreadSanitizer runs every
# suite but the long end-to-end runs of the game that only replay its single-threaded
# logic under other clocks (the time-outs and the countdown under an accelerated clock, the
# X server killed twenty times): the game's own plays, the window, keyboard, mouse, timer,
# file and network suites all run there. The strings' random test (a long single-threaded
# walk through the string pool, 98 s under TSan) runs in the other two builds only, and
# so do tarn's corpus of single-threaded console programs (the translated code meets the
# runtime's threads in tarn's CHAIN and window tests, which TSan runs).
TSAN_SKIP='^(GameTimeout|GameCountdown|GameDisplayLost|StringRandomTest)\.|^tarn\.(Game|GameTimeout|GameCountdown|GameDisplayLost|Desktop|DesktopClock|corpus)\.'
# The game tarn builds from game/hallway.bas plays every game test in the normal build; the
# sanitizer builds check the runtime under it through the hand translation's plays and the
# translated code through tarn's corpus, so they leave the second game's window plays out.
# ASan+UBSan also leaves out the game's two accelerated-clock runs (GameTimeout,
# GameCountdown: 100 s of window time replaying the countdown's logic, which the game's own
# plays already run under it); it keeps the X server killed twenty times (GameDisplayLost).
ASAN_SKIP='^(GameTimeout|GameCountdown)\.|^tarn\.(Game|GameTimeout|GameCountdown|GameDisplayLost|Desktop|DesktopClock)\.'


export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tests/tsan.supp"
# Warnings fail these builds (RT_WERROR); the normal build also compiles the benchmarks so
# they cannot rot (scripts/bench.sh runs them).
run_build normal '' -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRT_WERROR=ON -DRT_BENCH=ON
run_build asan "$ASAN_SKIP" -DCMAKE_BUILD_TYPE=Debug -DRT_SANITIZE=address -DRT_WERROR=ON
run_build tsan "$TSAN_SKIP" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DRT_SANITIZE=thread -DRT_WERROR=ON

for step in scripts/ci.d/*.sh; do
  [ -e "$step" ] || continue
  echo "==== step: $step"
  began=$SECONDS
  bash "$step" || failed=1
  echo "==== step $step took $((SECONDS - began)) s"
done

echo "==== took $(( $(date +%s) - start )) s"
if [ $failed -ne 0 ]; then
  echo "FAILED"
  exit 1
fi
echo "ALL PASSED"
