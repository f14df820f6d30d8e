#!/usr/bin/env bash
# Measures tarn (a report, not a test): the translation alone of a generated 10,000-line
# program, `tarn -c game/hallway.bas` end to end, and the tight numeric loop
#   FOR i& = 1 TO 100000000: s# = s# + i& * 2: NEXT
# built by tarn against the same loop written in C++ (both at -O1 and -O2). When the
# bwbasic interpreter is installed, the same loop (1,000,000 passes, scaled) runs on it.
#   usage: scripts/measure_tarn.sh [build folder, default build/normal]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/normal}
cmake --build "$build" --target tarn tarn_pch -j2 >/dev/null
tarn=$build/tarn/tarn
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"

# CPU seconds (user + system) and wall seconds of a command.
measure() {
  local label=$1
  shift
  /usr/bin/time -f "$label: %e s wall, %U s user + %S s system" "$@" >/dev/null
}

python3 - "$work/big.bas" <<'PY'
import sys
lines = ["DIM a(100)"]
for i in range(10000):
    k = i % 6
    if k == 0: lines.append(f"x{i % 50} = x{(i + 1) % 50} + {i} * 2")
    elif k == 1: lines.append(f'PRINT "line {i}"; x{i % 50}')
    elif k == 2: lines.append(f"IF x{i % 50} > {i} THEN y = y + 1 ELSE y = y - 1")
    elif k == 3: lines.append(f"a({i % 100}) = a({(i + 3) % 100}) + y")
    elif k == 4: lines.append(f's$ = LEFT$("abcdef", {i % 5}) + STR$(y)')
    else: lines.append("FOR j = 1 TO 2: z = z + j: NEXT j")
open(sys.argv[1], "w").write("\n".join(lines) + "\n")
PY
for run in 1 2 3; do measure "translation of 10,000 lines (run $run)" "$tarn" --emit-cpp "$work/big.bas"; done
for run in 1 2; do measure "tarn -c game/hallway.bas (run $run)" "$tarn" -c -o "$work/hallway" game/hallway.bas; done

printf 'FOR i& = 1 TO 100000000: s# = s# + i& * 2: NEXT\nPRINT s#\n' >"$work/loop.bas"
cat >"$work/loop.cpp" <<'CPP'
#include <cstdint>
#include <cstdio>
int main() {
  double s = 0;
  for (int32_t i = 1; i <= 100000000; ++i) s = s + double(i * 2);
  std::printf("%.16g\n", s);
}
CPP
"$tarn" --console -c -o "$work/loop_tarn" "$work/loop.bas"
"$tarn" --console -c -O2 -o "$work/loop_tarn2" "$work/loop.bas"
c++ -O1 -o "$work/loop_cpp1" "$work/loop.cpp"
c++ -O2 -o "$work/loop_cpp2" "$work/loop.cpp"
for run in 1 2; do
  measure "loop, tarn -O1 (run $run)" "$work/loop_tarn"
  measure "loop, tarn -O2 (run $run)" "$work/loop_tarn2"
  measure "loop, C++ -O1 (run $run)" "$work/loop_cpp1"
  measure "loop, C++ -O2 (run $run)" "$work/loop_cpp2"
done
if command -v bwbasic >/dev/null; then
  printf 'FOR i = 1 TO 1000000\ns = s + i * 2\nNEXT i\nPRINT s\nSYSTEM\n' >"$work/loop_bw.bas"
  measure "loop on bwbasic, 1,000,000 passes (x100 for the same loop)" bwbasic "$work/loop_bw.bas"
else
  echo "bwbasic is not installed: no interpreter figure"
fi
