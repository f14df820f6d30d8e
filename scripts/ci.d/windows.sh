#!/usr/bin/env bash
# The Windows build: hallway.exe and the in-process suites cross-built with mingw-w64
# (scripts/windows/build.sh), the suites run under wine, the game played under wine on a
# private Xvfb display by the Linux game driver (tests/game/wine_test.cpp), and the host
# services (serial ports, sockets, clipboard, desktop capture) run under wine by their
# Linux driver (tests/wine/services_test.cpp), and programs tarn builds for Windows (one
# that CHAINs to another).
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
root=$PWD
start=$(date +%s)
RT_WERROR=ON bash scripts/windows/build.sh --tests || exit 1
echo "hallway.exe: $(stat -c %s build/windows/hallway.exe) bytes"

# shellcheck source=scripts/lib/xvfb.sh
source scripts/lib/xvfb.sh
xvfb_start /tmp/xvfb-windows.log || exit 1

# A wine prefix of our own, made fresh (no Mono, no Gecko: nothing here needs them); its
# server stays up between the runs below.
export WINEPREFIX=$root/build/windows-wine WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineboot -i >/dev/null 2>&1 || { echo "wineboot failed"; exit 1; }
bash scripts/windows/wine_ports.sh || { echo "wine's serial ports could not be set up"; exit 1; }
wineserver -p 30 >/dev/null 2>&1

failed=0
# The in-process suites, one executable after another under wine.
while IFS= read -r suite; do
  log=build/windows/$(basename "$suite" .exe).log
  if timeout 600 wine "$suite" --gtest_brief=1 >"$log" 2>&1; then
    echo "passed under wine: $(basename "$suite") ($(grep -o 'PASSED  \] [0-9]* tests' "$log"))"
  else
    echo "FAILED under wine: $(basename "$suite")"
    cat "$log"
    failed=1
  fi
done < <(find build/windows/tests -name 'test_*.exe' | sort)

# The game and the host services under wine, driven from Linux: the drivers are built in
# the normal build. The services driver points wine's COM1 at a pseudo-terminal of its own.
cmake -S . -B build/normal -G Ninja -DRT_WINE_HALLWAY="$root/build/windows/hallway.exe" \
  -DRT_WINE_TESTS="$root/build/windows/tests" >/dev/null &&
  cmake --build build/normal --target tarn test_game_wine test_services >/dev/null || failed=1

# A BASIC program built for Windows by the Linux tarn (`tarn --windows`) with the runtime
# the build above left in build/windows-runtime, run under wine: a console program whose
# standard output and a file it writes are checked.
tarn_start=$(date +%s)
program=build/windows/tarn-program
rm -rf "$program" && mkdir -p "$program"
cat >"$program/hello.bas" <<'BAS'
OPEN "written.txt" FOR OUTPUT AS #1
FOR i = 1 TO 3
  PRINT #1, "line"; i
NEXT
CLOSE #1
PRINT "hello from "; UCASE$("windows"); 6 * 7
BAS
if timeout 120 build/normal/tarn/tarn --windows --console "$program/hello.bas"; then
  echo "tarn --windows: hello.exe $(stat -c %s "$program/hello.exe") bytes in $(($(date +%s) - tarn_start)) s"
  out=$(cd "$program" && timeout 60 wine hello.exe </dev/null | tr -d '\r')
  [ "$out" = "hello from WINDOWS 42 " ] || { echo "FAILED: hello.exe under wine printed '$out'"; failed=1; }
  written=$(tr -d '\r' <"$program/written.txt" 2>/dev/null)
  [ "$written" = $'line 1 \nline 2 \nline 3 ' ] ||
    { echo "FAILED: hello.exe under wine wrote '$written'"; failed=1; }
else
  echo "FAILED: tarn --windows could not build hello.exe"
  failed=1
fi
# CHAIN between two such programs: the first starts second.exe and ends; the second finds
# the COMMON values the first handed on and writes them to a file.
cat >"$program/first.bas" <<'BAS'
COMMON SHARED n AS INTEGER, who$
n = 7
who$ = "Ada"
CHAIN "second"
PRINT "not reached"
BAS
cat >"$program/second.bas" <<'BAS'
COMMON SHARED n AS INTEGER, who$
OPEN "chained.txt" FOR OUTPUT AS #1
PRINT #1, "second:"; n; who$
CLOSE #1
BAS
if timeout 120 build/normal/tarn/tarn --windows --console -c "$program/first.bas" &&
  timeout 120 build/normal/tarn/tarn --windows --console -c "$program/second.bas"; then
  (cd "$program" && timeout 60 wine first.exe </dev/null >/dev/null)
  for _ in $(seq 100); do
    [ -s "$program/chained.txt" ] && break
    sleep 0.2
  done
  chained=$(tr -d '\r' <"$program/chained.txt" 2>/dev/null)
  [ "$chained" = "second: 7 Ada" ] || { echo "FAILED: CHAIN under wine wrote '$chained'"; failed=1; }
else
  echo "FAILED: tarn --windows could not build the CHAIN programs"
  failed=1
fi
timeout 600 build/normal/tests/game/test_game_wine || failed=1
timeout 600 build/normal/tests/wine/test_services --gtest_filter='*/wine:WineDesktopInput.*' --gtest_brief=1 || failed=1

wineserver -k >/dev/null 2>&1
echo "windows step took $(($(date +%s) - start)) s"
exit $failed
