#!/usr/bin/env bash
# One program of the tarn corpus: translate and build it as a console program with the
# real tarn and the real C++ compiler, run it with NAME.in (if any) on standard input and
# compare standard output with NAME.out. With NAME.err the program must end with exit code
# 1 and that error report on standard error (the program's path before it left out);
# without, it must end with exit code 0 and nothing on standard error.
#   usage: run_corpus_case.sh TARN SOURCE.bas WORK_FOLDER
set -uo pipefail
tarn=$1
source=$2
work=$3
name=$(basename "$source" .bas)
base=${source%.bas}
mkdir -p "$work" && work=$(cd "$work" && pwd) || exit 1
"$tarn" --console -c -o "$work/$name" "$source" || { echo "tarn failed on $source"; exit 1; }
input=/dev/null
[ -f "$base.in" ] && input=$base.in
# Each program runs in an empty folder of its own, so the files one makes never meet
# another's or what an earlier, interrupted run left behind.
rm -rf "$work/$name.run" && mkdir -p "$work/$name.run" || exit 1
(cd "$work/$name.run" && timeout 60 "$work/$name" <"$input" >"$work/$name.stdout" 2>"$work/$name.stderr")
status=$?
failed=0
if ! diff -u "$base.out" "$work/$name.stdout"; then
  echo "standard output differs from $base.out"
  failed=1
fi
if [ -f "$base.err" ]; then
  [ "$status" -eq 1 ] || { echo "exit code $status, expected 1"; failed=1; }
  if ! sed 's/^[^:]*: //' "$work/$name.stderr" | diff -u "$base.err" -; then
    echo "standard error differs from $base.err"
    failed=1
  fi
else
  [ "$status" -eq 0 ] || { echo "exit code $status, expected 0"; failed=1; }
  if [ -s "$work/$name.stderr" ]; then
    echo "unexpected standard error:"
    cat "$work/$name.stderr"
    failed=1
  fi
fi
exit $failed
