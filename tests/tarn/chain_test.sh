#!/usr/bin/env bash
# CHAIN between two console programs tarn builds: the first leaves a value in a file and
# draws on its SCREEN 13, then chains to the second, which finds the file, the screen
# carried over and COMMAND$ without the runtime's resume tag, and removes the state file.
# CHAIN to a program that is nowhere ends the first with error 53.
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
COMMON SHARED n AS INTEGER
n = 7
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
COMMON SHARED n AS INTEGER
OPEN "chain_value.txt" FOR INPUT AS #1
INPUT #1, v
CLOSE #1
KILL "chain_value.txt"
PRINT "second: value"; v; "pixel"; POINT(5, 5); "n"; n; "command ["; COMMAND$; "]"
EOT
cat >"$work/lost.bas" <<'EOT'
PRINT "lost: chaining"
CHAIN "nowhere"
PRINT "not reached"
EOT
for p in first second lost; do
  "$tarn" --console -c "$work/$p.bas" || fail "tarn could not build $p.bas"
done

# The output is read until its last writer, the chained program, has ended.
out=$(cd "$work" && timeout 60 ./first 2>"$work/first.err")
want=$'first: chaining\nsecond: value 42 pixel 9 n 0 command []'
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

[ $failed -eq 0 ] && echo "chain test passed"
exit $failed
