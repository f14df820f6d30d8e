#!/usr/bin/env bash
# Builds the benchmarks (bench/*.cpp, Google Benchmark) in a release build and runs every
# one of them, printing their figures. A report, not a test: CI only compiles them.
#   usage: scripts/bench.sh [benchmark options, e.g. --benchmark_filter=PRINT]
# The figures depend on the machine and on what else runs on it: note the load average
# printed first when comparing runs.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DRT_BENCH=ON -DRT_TESTS=OFF >/dev/null
cmake --build "$build" -j2 >/dev/null

echo "machine: $(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg)"
status=0
for program in "$build"/bench/bench_*; do
  [ -x "$program" ] || continue
  echo "==== $(basename "$program")"
  "$program" "$@" || { echo "$(basename "$program") FAILED"; status=1; }
done
exit $status
