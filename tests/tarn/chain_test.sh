#!/usr/bin/env bash
# CHAIN between two console programs tarn builds: the first leaves a value in a file and
# draws on its SCREEN 13, then chains to the second, which finds the file, the screen
# carried over, the COMMON variables' values (as far as the two lists agree) and COMMAND$
# without the runtime's resume tag, and removes the state file.
# CHAIN to a program that is nowhere ends the first with error 53; one whose executable is
# missing is built by the tarn beside the running program, and when its source does not
# compile, CHAIN ends with error 53 after tarn has said why.
#   usage: chain_test.sh TARN WORK_FOLDER
set -uo pipefail
tarn=$1
work=$2
rm -rf "$work" && mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

cat >"$work/first.bas" <<'EOT'
TYPE Point
  x AS INTEGER
  tag AS STRING * 3
END TYPE
COMMON SHARED n AS INTEGER, who$, big&, ratio#, code AS STRING * 4, p AS Point, unused AS STRING
n = 7
who$ = "Ada Lovelace"
big& = -123456789
ratio# = 1 / 3
code = "XY"
p.x = 5: p.tag = "abc"
OPEN "chain_value.txt" FOR OUTPUT AS #1
PRINT #1, 42
CLOSE #1
SCREEN 13
PSET (5, 5), 9
PRINT "first: chaining"
CHAIN "second"
PRINT "not reached"
EOT
cat >"$work/second.bas" <<'EOT'
TYPE Point
  x AS INTEGER
  tag AS STRING * 3
END TYPE
' The lists agree up to p; from ratio2! on the kinds differ, so nothing more is taken.
COMMON SHARED n AS INTEGER, who$, big&, ratio#, code AS STRING * 4, p AS Point, ratio2!
OPEN "chain_value.txt" FOR INPUT AS #1
INPUT #1, v
CLOSE #1
KILL "chain_value.txt"
PRINT "second: value"; v; "pixel"; POINT(5, 5); "n"; n; "command ["; COMMAND$; "]"
PRINT "common: ["; who$; "]"; LEN(who$); big&; ratio# * 3; "["; code; "]"; p.x; "["; p.tag; "]"; ratio2!
EOT
cat >"$work/lost.bas" <<'EOT'
PRINT "lost: chaining"
CHAIN "nowhere"
PRINT "not reached"
EOT
# Chained to programs that have no executable yet: tarn beside the running program builds
# them from their source (here in a folder of their own), as console programs like it.
mkdir -p "$work/sub"
cat >"$work/third.bas" <<'EOT'
SCREEN 13
PSET (3, 4), 12
PRINT "third: chaining"
CHAIN "sub/fourth"
PRINT "not reached"
EOT
cat >"$work/sub/fourth.bas" <<'EOT'
OPEN "fourth_ran.txt" FOR OUTPUT AS #1
CLOSE #1
PRINT "fourth: built by CHAIN, pixel"; POINT(3, 4)
EOT
cat >"$work/broken.bas" <<'EOT'
PRINT "broken: chaining"
CHAIN "sub/unfinished"
EOT
printf 'PRINT "unfinished\nIF THEN\n' >"$work/sub/unfinished.bas"
ln -s "$tarn" "$work/tarn"
for p in first second lost third broken; do
  "$tarn" --console -c "$work/$p.bas" || fail "tarn could not build $p.bas"
done

# The output is read until its last writer, the chained program, has ended.
out=$(cd "$work" && timeout 60 ./first 2>"$work/first.err")
want=$'first: chaining\nsecond: value 42 pixel 9 n 7 command []\ncommon: [Ada Lovelace] 12 -123456789  1 [XY  ] 5 [abc] 0 '
[ "$out" = "$want" ] || fail "CHAIN printed [$out], expected [$want]"
[ -s "$work/first.err" ] && fail "standard error: $(cat "$work/first.err")"
[ -e "$work/chain_value.txt" ] && fail "the second program did not run to its end"
ls "$work"/chain*.tmp >/dev/null 2>&1 && fail "a CHAIN state file was left behind"

out=$(cd "$work" && timeout 60 ./lost 2>"$work/lost.err")
status=$?
[ "$out" = "lost: chaining" ] || fail "CHAIN to no program printed [$out]"
[ "$status" -eq 1 ] || fail "CHAIN to no program: exit code $status, expected 1"
grep -q 'Unhandled Error #53: Line:2 File not found' "$work/lost.err" ||
  fail "CHAIN to no program: $(cat "$work/lost.err")"
ls "$work"/chain*.tmp >/dev/null 2>&1 && fail "a failed CHAIN left its state file"

out=$(cd "$work" && timeout 120 ./third 2>"$work/third.err")
want=$'third: chaining\nfourth: built by CHAIN, pixel 12 '
[ "$out" = "$want" ] || fail "CHAIN that compiles printed [$out], expected [$want]: $(cat "$work/third.err")"
[ -x "$work/fourth" ] || fail "the compiled program is not in the running program's folder"
[ -e "$work/sub/fourth_ran.txt" ] || fail "the compiled program did not work in its own folder"
ls "$work"/chain*.tmp "$work"/sub/chain*.tmp >/dev/null 2>&1 && fail "a CHAIN state file was left behind"

out=$(cd "$work" && timeout 120 ./broken 2>"$work/broken.err")
status=$?
[ "$out" = "broken: chaining" ] || fail "CHAIN to a source that does not compile printed [$out]"
[ "$status" -eq 1 ] || fail "CHAIN to a source that does not compile: exit code $status"
grep -q 'Unhandled Error #53: Line:2 File not found' "$work/broken.err" ||
  fail "CHAIN to a source that does not compile: $(cat "$work/broken.err")"
grep -q 'unfinished.bas:2:4: error:' "$work/broken.err" ||
  fail "tarn's message about the source is not shown: $(cat "$work/broken.err")"

[ $failed -eq 0 ] && echo "chain test passed"
exit $failed
