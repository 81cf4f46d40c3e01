#!/usr/bin/env bash
# Benchmarks of the image tasks, each against its reference measured in the same run: compressing 10 000
# tiny images through the manager against the same instant tool on N + 1 lanes, Include of 100 000 files
# against find plus sort, and the resident memory with 100 000 registered images.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target task_compress_bench task_include_bench >/dev/null

# Runs one program's benchmarks as JSON (its log goes to /dev/null) and prints what the python reads.
run() {  # program, filter, repetitions
  local out
  out=$(mktemp)
  "$build/bench/$1" --benchmark_filter="$2" --benchmark_repetitions="$3" --benchmark_out="$out" \
    --benchmark_out_format=json >/dev/null 2>&1
  cat "$out"
  rm -f "$out"
}

ratio() {  # program, measured, reference, target
  run "$1" "^($2|$3)\$" 3 | python3 -c '
import json, statistics, sys
measured, reference, target = sys.argv[1], sys.argv[2], float(sys.argv[3])
times = {}
for b in json.load(sys.stdin)["benchmarks"]:
    if b.get("run_type") == "iteration":
        times.setdefault(b["run_name"].split("/")[0], []).append(b["real_time"])
m, r = statistics.median(times[measured]), statistics.median(times[reference])
print(f"{measured}: {m:.1f} ms  {reference}: {r:.1f} ms  ratio {m / r:.2f} (target <= {target})")
' "$2" "$3" "$4"
}

ratio task_compress_bench BM_CompressQueue BM_ToolLanes 1.1
ratio task_include_bench BM_Include BM_FindSort 1.5
run task_include_bench '^BM_RegisteredMemory$' 1 | python3 -c '
import json, sys
b = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type") == "iteration"][0]
print(f"RSS with {int(b[\"images\"])} registered images: {b[\"rss_mb\"]:.1f} MB (before: {b[\"rss_before_mb\"]:.1f} MB, target <= 80)")
'
