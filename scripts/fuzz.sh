#!/usr/bin/env bash
# Runs the core's fuzzers side by side for as long as one likes, each keeping
# the inputs it finds in build/fuzz/corpus/<target> for the next run.
# Usage: scripts/fuzz.sh [seconds per target, default 600] [target...]
# (targets: those of tests/fuzz/CMakeLists.txt, all by default). A failing
# input is kept and named.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-600}
shift || true
targets=("$@")

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$(nproc)"
# The build's own list: one ctest test fuzz.<target> for each.
[ ${#targets[@]} -gt 0 ] || mapfile -t targets < <(ctest --test-dir build/fuzz -N -L fuzz | sed -n 's/^ *Test *#[0-9]*: fuzz\.//p')
pids=()
for target in "${targets[@]}"; do
  sh tests/fuzz/run_fuzzer.sh "build/fuzz/tests/fuzz/fuzz_$target" "tests/fuzz/seeds/$target" "$seconds" \
    "build/fuzz/corpus/$target" >"build/fuzz/$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
  if wait "${pids[$i]}"; then
    echo "${targets[$i]}: $(grep -h number_of_executed_units "build/fuzz/${targets[$i]}.log" | awk '{print $2}') inputs, no finding"
  else
    echo "${targets[$i]}: FAILED, see build/fuzz/${targets[$i]}.log" >&2
    status=1
  fi
done
exit $status
