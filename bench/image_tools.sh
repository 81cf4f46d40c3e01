#!/usr/bin/env bash
# Benchmarks of the image tools: the directory walk against find, and the tool runner against a bare
# posix_spawn, each measured against its reference in the same run. Prints each time and the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target grep_images_bench execute_bench >/dev/null

ratio() {  # program, measured benchmark, reference benchmark, target
  "$build/bench/$1" --benchmark_format=json --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    python3 -c '
import json, sys
measured, reference, target = sys.argv[1], sys.argv[2], float(sys.argv[3])
runs = {b["run_name"]: b for b in json.load(sys.stdin)["benchmarks"] if b["aggregate_name"] == "median"}
m, r = runs[measured], runs[reference]
ratio = m["real_time"] / r["real_time"]
print(f"{measured}: {m[\"real_time\"]:.3f} {m[\"time_unit\"]}  {reference}: {r[\"real_time\"]:.3f} {r[\"time_unit\"]}"
      f"  ratio {ratio:.2f} (target <= {target})")
' "$2" "$3" "$4"
}

ratio grep_images_bench BM_GrepImages BM_Find 1.5
ratio execute_bench BM_Execute BM_PosixSpawn 1.2
