#!/usr/bin/env bash
# Benchmarks of the image tools, each against its reference in the same run: the directory walk against
# find (and against find printing sizes, which needs the same status queries), and the tool runner
# against a bare posix_spawn of the same program. Runs are interleaved at random so that load on a shared
# machine falls on both sides alike. Prints the medians and the ratios.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target grep_images_bench execute_bench >/dev/null

# program measured reference target [reference target]...
compare() {
  "$build/bench/$1" --benchmark_format=json --benchmark_repetitions=10 --benchmark_enable_random_interleaving=true \
    --benchmark_report_aggregates_only=true 2>/dev/null |
    python3 -c '
import json, sys
measured, pairs = sys.argv[1], sys.argv[2:]
medians = {b["run_name"].split("/")[0]: b for b in json.load(sys.stdin)["benchmarks"]
           if b["aggregate_name"] == "median"}
m = medians[measured]
for reference, target in zip(pairs[0::2], pairs[1::2]):
    r = medians[reference]
    print("%s %.3f %s, %s %.3f %s: ratio %.2f (target <= %s)" % (
        measured, m["real_time"], m["time_unit"], reference, r["real_time"], r["time_unit"],
        m["real_time"] / r["real_time"], target))
' "${@:2}"
}

compare grep_images_bench BM_GrepImages BM_Find 1.5 BM_FindWithSizes 1.5
compare execute_bench BM_Execute BM_PosixSpawn 1.2
