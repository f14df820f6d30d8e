#!/usr/bin/env bash
# The installed runtime and tarn, used from outside the build tree: `cmake --install` of
# the normal build into a temporary prefix, which is then moved (everything in it must be
# found relative to itself); a project of its own (tests/install/outside) built against it
# through find_package(basicrt) and run; and the installed tarn building and running a
# BASIC program in a temporary folder.
#   INSTALL_BUILD=build/dev bash scripts/ci.d/install.sh   another build tree than build/normal
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
build=${INSTALL_BUILD:-build/normal}
start=$(date +%s)
work=$(mktemp -d /tmp/basicrt-install.XXXXXX)
trap 'rm -rf "$work"' EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}
# A run's exit status and what it printed, against what it should print.
check_run() {  # what, status, printed, wanted
  [ "$2" -eq 0 ] || fail "$1 ended with status $2"
  [ "$3" = "$4" ] || fail "$1 printed '$3', not '$4'"
}

if ! cmake --install "$build" --prefix "$work/first" >"$work/install.log" 2>&1; then
  cat "$work/install.log"
  echo "FAILED: cmake --install $build"
  exit 1
fi
mv "$work/first" "$work/prefix"
prefix=$work/prefix
for file in bin/tarn lib/libbasicrt.a include/runtime/runtime.h include/tarn/support/program.h \
  lib/cmake/basicrt/basicrtConfig.cmake lib/cmake/basicrt/basicrtTargets.cmake; do
  [ -e "$prefix/$file" ] || fail "the install has no $file"
done
private=$(find "$prefix/include" -name '*_internal.h')
[ -z "$private" ] || fail "a folder's private headers were installed: $private"

# The outside project: its own build folder, the prefix its only way to the runtime.
if cmake -S tests/install/outside -B "$work/outside" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/outside.log" 2>&1 &&
  cmake --build "$work/outside" >>"$work/outside.log" 2>&1; then
  out=$(timeout 30 "$work/outside/outside" one two </dev/null)
  status=$?
  check_run "the outside program" "$status" "$out" $'outside: 42\n***\narguments: one two'
else
  cat "$work/outside.log"
  fail "the outside project did not build against the installed package"
fi

# The installed tarn: a console program with input, built in a folder of its own.
mkdir -p "$work/program"
cat >"$work/program/sum.bas" <<'BAS'
LINE INPUT a$
total = 0
FOR i = 1 TO VAL(a$)
  total = total + i
NEXT
PRINT "sum to "; a$; " is"; total
PRINT UCASE$("installed")
BAS
if (cd "$work/program" && timeout 60 "$prefix/bin/tarn" --console -c sum.bas); then
  out=$(echo 10 | timeout 30 "$work/program/sum")
  status=$?
  check_run "the program the installed tarn built" "$status" "$out" $'sum to 10 is 55 \nINSTALLED'
else
  fail "the installed tarn could not build a program"
fi

echo "install step took $(($(date +%s) - start)) s"
exit $failed
