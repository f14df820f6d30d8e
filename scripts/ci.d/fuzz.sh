#!/usr/bin/env bash
# Builds every libFuzzer target (fuzz/*_fuzz.cpp) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, runs each for a bounded time and fails on the first crash.
set -uo pipefail
cd "$(dirname "$0")/../.." || exit 1
build=${FUZZ_BUILD_DIR:-build/fuzz}
seconds=${FUZZ_SECONDS:-20}  # longer runs on demand: FUZZ_SECONDS=600 bash scripts/ci.d/fuzz.sh

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DRT_FUZZ=ON -DRT_TESTS=OFF -DRT_SANITIZE=address -DRT_WERROR=ON \
  -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null || exit 1
cmake --build "$build" --target fuzz_all -j2 || exit 1

# Two targets at a time, one a core: each still gets its full time.
run_target() {
  local target=$1 name corpus status
  name=$(basename "$target")
  corpus=$(mktemp -d)
  # The runtime keeps its pools for the whole process (no leak to report); any crash,
  # sanitizer report or model mismatch fails the step.
  ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$target" -max_total_time="$seconds" -timeout=60 -rss_limit_mb=4096 -detect_leaks=0 \
    -print_final_stats=1 -artifact_prefix="$build/$name-" "$corpus" >"$build/$name.log" 2>&1
  status=$?
  rm -rf "$corpus"
  echo "$status" >"$build/$name.status"
}

rm -f "$build"/*_fuzz.status
targets=()
for target in "$build"/fuzz/*_fuzz; do
  [ -x "$target" ] && targets+=("$target")
done
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  run_target "${targets[i]}" &
  ((i + 1 < ${#targets[@]})) && run_target "${targets[i + 1]}" &
  wait
done

failed=0
for target in "${targets[@]}"; do
  name=$(basename "$target")
  echo "---- $name: ${seconds} s"
  tail -n 25 "$build/$name.log"
  status=$(cat "$build/$name.status" 2>/dev/null || echo 1)
  if [ "$status" -ne 0 ]; then
    echo "$name FAILED (exit $status); crash input saved under $build/$name-*"
    failed=1
  fi
done
exit $failed
