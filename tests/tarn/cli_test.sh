#!/usr/bin/env bash
# The tarn command as a person uses it: --version and --help, errors of a wrong program on
# standard error in the file:line:column form with the source line and a caret (every
# error, exit code 1), binary junk and a huge file answered with errors, -o, and a program
# run with its arguments.
#   usage: cli_test.sh TARN WORK_FOLDER
set -uo pipefail
tarn=$1
work=$2
mkdir -p "$work"
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

"$tarn" --version | grep -q '^tarn ' || fail "--version"
"$tarn" --help | grep -q -- '--emit-cpp' || fail "--help"

printf 'PRINT "ok"\nx = (1 +\nGOTO nowhere\nCALLS x\n' >"$work/wrong.bas"
"$tarn" -c "$work/wrong.bas" 2>"$work/wrong.txt"
[ $? -eq 1 ] || fail "a wrong program must end tarn with exit code 1"
cat >"$work/wrong.want" <<EOT
$work/wrong.bas:2:9: error: expected an expression
  x = (1 +
          ^
$work/wrong.bas:3:1: error: label NOWHERE is not defined
  GOTO nowhere
  ^
$work/wrong.bas:4:1: error: CALLS is not built yet in tarn
  CALLS x
  ^
3 errors in $work/wrong.bas
EOT
diff -u "$work/wrong.want" "$work/wrong.txt" || fail "the error report"
[ -e "$work/wrong" ] && fail "no executable may be left for a wrong program"

head -c 200000 /dev/urandom >"$work/junk.bas"
timeout 60 "$tarn" -c "$work/junk.bas" >/dev/null 2>"$work/junk.txt"
[ $? -eq 1 ] || fail "binary junk must end tarn with exit code 1"
grep -q 'error:' "$work/junk.txt" || fail "binary junk gets errors"

python3 -c "print('x = x + 1 @\n' * 4000000, end='')" >"$work/huge.bas"  # 48 MB
timeout 60 "$tarn" -c "$work/huge.bas" >/dev/null 2>"$work/huge.txt"
status=$?
[ "$status" -eq 1 ] || fail "a 48 MB file of errors must end tarn with exit code 1, not $status"
grep -q 'too many errors' "$work/huge.txt" || fail "the report of a huge file is cut short"

printf 'PRINT "args: "; COMMAND$\n' >"$work/args.bas"
out=$("$tarn" --console -o "$work/args_program" "$work/args.bas" one two)
[ "$out" = "args: one two" ] || fail "run with arguments gave '$out'"
[ -x "$work/args_program" ] || fail "-o names the executable"
exit $failed
