#!/usr/bin/env bash
# Thumbnail latency and peak memory of one thumbnail, against vipsthumbnail on the same photo-like
# inputs in the same run: a 6000x4000 JPEG, the same picture as PNG, and a 30-frame 1200x800 GIF.
# Ratios are what count; the machines are shared and noisy.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target thumbnail_driver >/dev/null
driver=$build/bench/thumbnail_driver
data=$build/bench-data/thumbnail
mkdir -p "$data"
source bench/common.bash

peak_kb() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1; }

# measure NAME FILE TARGET_RATIO
measure() {
  local name=$1 file=$2 target=$3
  hyperfine -N --warmup 2 --runs 10 --export-json "$work/$name.json" \
    "$driver $file $work/zorv.png" "vipsthumbnail $file -s 400x400 -o $work/vips.png" >/dev/null
  local baseline peak
  baseline=$(peak_kb "$driver" --baseline)
  peak=$(peak_kb "$driver" "$file" "$work/zorv.png")
  python3 - "$work/$name.json" "$name" "$target" "$baseline" "$peak" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
name, target, baseline, peak = sys.argv[2], float(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
ours, vips = (r["mean"] * 1000 for r in results)
added = (peak - baseline) / 1024
print(f"thumbnail {name:<16} zorv {ours:7.1f} ms  vipsthumbnail {vips:7.1f} ms  "
      f"ratio {ours / vips:.2f} (target <= {target})  added peak memory {added:.1f} MB (target <= 32)")
PY
}

make_thumbnail_inputs "$data"
measure "jpeg 6000x4000" "$data/photo.jpg" 0.7
measure "png 6000x4000" "$data/photo.png" 1.0
measure "gif 1200x800x30" "$data/anim.gif" 0.7
