#!/usr/bin/env bash
# A console example: built by tarn with --console, run once or more in a pipe in one empty
# folder (so a later run sees the files an earlier one left, as a user's would), each run
# with its own standard input and command line; the runs' standard output together must
# be EXPECTED, each run must end with exit code 0 and nothing on standard error.
#   usage: console_example_test.sh TARN SOURCE.bas WORK_FOLDER EXPECTED [INPUT ARGUMENTS]...
set -uo pipefail
tarn=$1
source=$2
work=$3
expected=$4
shift 4
name=$(basename "$source" .bas)
rm -rf "$work" && mkdir -p "$work/run" && work=$(cd "$work" && pwd) || exit 1
started=$(date +%s%N)
"$tarn" --console -c -o "$work/$name" "$source" || { echo "tarn failed on $source"; exit 1; }
echo "built in $((($(date +%s%N) - started) / 1000000)) ms, $(stat -c %s "$work/$name") bytes"
failed=0
: >"$work/stdout"
while [ $# -ge 2 ]; do
  input=$1
  # The arguments are one string split at spaces, as a shell would split them.
  read -ra arguments <<<"$2"
  shift 2
  (cd "$work/run" && timeout 30 "$work/$name" "${arguments[@]}" <"$input" >>"$work/stdout" 2>"$work/stderr")
  status=$?
  [ "$status" -eq 0 ] || { echo "run with $input ($*): exit code $status"; failed=1; }
  if [ -s "$work/stderr" ]; then
    echo "run with $input: unexpected standard error:"
    cat "$work/stderr"
    failed=1
  fi
done
if ! diff -u "$expected" "$work/stdout"; then
  echo "standard output differs from $expected"
  failed=1
fi
exit $failed
