#!/usr/bin/env bash
# Builds every fuzz target with clang (libFuzzer, AddressSanitizer, UndefinedBehaviorSanitizer) and runs
# each for SECONDS (default 60) from its seed corpus in fuzz/corpus, with its dictionary where it has one.
# Fails on any crash, hang, leak or sanitizer report (the input is kept in build/fuzz/artifacts); prints
# each target's executions and coverage.
#   scripts/fuzz.sh [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
build=build/fuzz
export LSAN_OPTIONS="suppressions=$PWD/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

scripts/install-deps.sh --test
mapfile -t targets < <(for source in fuzz/*_fuzzer.cpp; do basename "$source" .cpp; done)
CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_FUZZ=ON \
  -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"

status=0
for name in "${targets[@]}"; do
  corpus=$build/corpus/$name
  artifacts=$build/artifacts/$name
  log=$build/$name.log
  mkdir -p "$corpus" "$artifacts"
  dictionary=()
  [[ -f fuzz/$name.dict ]] && dictionary=(-dict="fuzz/$name.dict")
  if "$build/fuzz/$name" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${dictionary[@]}" "$corpus" "fuzz/corpus/$name" >"$log" 2>&1; then
    runs=$(awk '/^stat::number_of_executed_units:/ { print $2 }' "$log")
    coverage=$(grep -E '^#[0-9]+' "$log" | tail -1 | grep -oE 'cov: [0-9]+ ft: [0-9]+')
    echo "$name: $runs runs in ${seconds}s, $coverage, corpus $(ls "$corpus" | wc -l) inputs"
  else
    echo "$name: FAILED, see $log and $artifacts"
    grep -E 'ERROR|SUMMARY|==[0-9]+==' "$log" | head -20 || true
    status=1
  fi
done
exit "$status"
