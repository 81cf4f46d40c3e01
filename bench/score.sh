#!/usr/bin/env bash
# The perceptual score's cost, and whether a score at half size could stand in for it. First the score of
# a 12- and a 1-megapixel pair on one thread (bench/score_bench.cpp), beside the JPEG step of a 12-megapixel
# photo in the same run (Debian's cjpeg at the server's settings). Then every reference pair of
# tests/score/reference/ scored with both pictures halved, against its full-size score: zorv may score
# halved pictures only if every pair agrees within 1.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target score_bench ssimulacra2-png >/dev/null
source bench/common.bash

convert -size 4000x3000 -seed 1 plasma:fractal -attenuate 0.2 +noise Gaussian -depth 8 "$work/photo.ppm"
hyperfine -N --warmup 1 --runs 5 --export-json "$work/cjpeg.json" \
  "cjpeg -progressive -optimize -quality 67 -sample 1x1 -qtables tools/cjpeg-quant-table-3.txt -outfile $work/photo.jpg $work/photo.ppm" \
  >/dev/null
"$build/bench/score_bench" --benchmark_format=json --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  2>/dev/null >"$work/score.json"
python3 - "$work/score.json" "$work/cjpeg.json" <<'PY'
import json, sys
medians = {b["run_name"]: b["real_time"] for b in json.load(open(sys.argv[1]))["benchmarks"]
           if b["aggregate_name"] == "median"}
cjpeg = json.load(open(sys.argv[2]))["results"][0]["median"] * 1000
large, small = medians["BmSSIMULACRA2/4000/3000"], medians["BmSSIMULACRA2/1000/1000"]
print(f"score 12 MP {large:6.0f} ms  1 MP {small:5.1f} ms  (one thread)")
print(f"cjpeg of a 12 MP photo {cjpeg:6.0f} ms: the score costs {large / cjpeg:.2f}x the JPEG step")
PY

reference=tests/score/reference
echo "pair                                  full    half   difference"
agree=0
pairs=0
while IFS=$'\t' read -r original distorted _; do
  full=$("$build/bench/ssimulacra2-png" "$reference/$original" "$reference/$distorted")
  half=$("$build/bench/ssimulacra2-png" --half "$reference/$original" "$reference/$distorted")
  IFS=$'\t' read -r within line < <(python3 -c "
full, half = $full, $half
print(int(abs(half - full) <= 1), f'{\"$distorted\":34s} {full:7.2f} {half:7.2f} {half - full:+8.2f}', sep='\t')")
  echo "$line"
  agree=$((agree + within))
  pairs=$((pairs + 1))
done < <(tail -n +2 "$reference/scores.tsv")
echo "half-size scores within 1 of the full-size score: $agree of $pairs pairs (zorv scores halved pictures only if all agree)"
