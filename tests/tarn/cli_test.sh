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

"$tarn" --help | grep -q -- '--windows-runtime DIR' || fail "--help names --windows"
# --windows used wrongly, or with no runtime: one line on standard error, the exit code,
# and nothing built. Each case: status, the message, then tarn's arguments.
printf 'PRINT "ok"\n' >"$work/ok.bas"
lonely=$work/lonely
mkdir -p "$lonely" && cp "$tarn" "$lonely/tarn"
windows_cases=(
  "1|tarn: error: no Windows runtime in $work/none (lib/libbasicrt.a is missing); build it with \`bash scripts/windows/build.sh\` or name its folder with --windows-runtime DIR|--windows --windows-runtime $work/none $work/ok.bas"
  "2|tarn: error: --windows-runtime is for --windows|--windows-runtime $work $work/ok.bas"
  "2|tarn: error: --windows-runtime needs a folder|--windows --windows-runtime"
  "2|tarn: error: a --windows program is built, not run: it takes no arguments|--windows $work/ok.bas one"
  "1|tarn: error: the runtime (its headers and libbasicrt.a) is neither in a build tree nor in an installed prefix around $lonely|-c $work/ok.bas"
)
for case in "${windows_cases[@]}"; do
  IFS='|' read -r want_status want_message arguments <<<"$case"
  command=("$tarn")
  [[ $want_message == *"$lonely"* ]] && command=("$lonely/tarn")
  read -r -a words <<<"$arguments"
  rm -f "$work/ok.exe" "$work/ok"
  "${command[@]}" "${words[@]}" >/dev/null 2>"$work/windows_error.txt"
  status=$?
  [ "$status" -eq "$want_status" ] || fail "tarn $arguments: status $status, not $want_status"
  [ "$(cat "$work/windows_error.txt")" = "$want_message" ] ||
    fail "tarn $arguments said '$(cat "$work/windows_error.txt")'"
  [ -e "$work/ok.exe" ] || [ -e "$work/ok" ] && fail "tarn $arguments left an executable"
done

# The compile --windows hands on, through a stand-in for the cross compiler that the
# runtime's folder names: the program beside its source as prog.exe, linked statically
# with the runtime's libraries, console programs marked, and nothing run afterwards.
runtime=$work/windows-runtime
mkdir -p "$runtime/lib" && : >"$runtime/lib/libbasicrt.a"
cat >"$runtime/fake-g++" <<'FAKE'
#!/usr/bin/env bash
printf '%s\n' "$@" >"$(dirname "$0")/arguments.txt"
while [ $# -gt 0 ]; do
  [ "$1" = -o ] && printf 'MZ' >"$2"
  shift
done
FAKE
chmod +x "$runtime/fake-g++"
echo "$runtime/fake-g++" >"$runtime/compiler"
rm -f "$work/ok.exe"
"$tarn" --windows --console --windows-runtime "$runtime" "$work/ok.bas" ||
  fail "tarn --windows with a runtime failed"
[ "$(cat "$work/ok.exe" 2>/dev/null)" = MZ ] || fail "tarn --windows must leave ok.exe"
for want in -DTARN_CONSOLE=1 -static -static-libstdc++ "$runtime/lib/libbasicrt.a" \
  -lfreeglut_static -lfreetype -lopengl32 -lws2_32 "$work/ok.exe"; do
  grep -qxF -- "$want" "$runtime/arguments.txt" || fail "tarn --windows did not pass $want"
done
"$tarn" --windows --windows-runtime "$runtime" -o "$work/named.exe" "$work/ok.bas" ||
  fail "tarn --windows -o failed"
[ -e "$work/named.exe" ] || fail "tarn --windows -o must build at the named path"
grep -qxF -- -DTARN_CONSOLE=1 "$runtime/arguments.txt" && fail "a window program is not a console one"
exit $failed
