#!/usr/bin/env bash
# cjpeg-mod, the tool folder's JPEG encoder, against the djpeg | cjpeg pipeline it replaced
# (bench/cjpeg_mod_pipeline) in the same run, with zorv's options, on 20 real photos from Debian's
# wallpaper packages: time per photo (wall and processor), output size, and the image data (the file
# without its metadata markers, which the pipeline dropped), which the trellis and the script search make
# smaller (bench/quality.sh says at what score). Ratios are what count; the machines are shared and noisy.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
runs=${RUNS:-5}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target cjpeg-mod >/dev/null
program=$build/tools/cjpeg_mod/cjpeg-mod
pipeline=bench/cjpeg_mod_pipeline
options=(-optimize -quality 67 -sample 1x1 -quant-table 3)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mapfile -t photos < <(find /usr/share/backgrounds -maxdepth 1 -name '*.jpg' | sort | head -20)
if ((${#photos[@]} != 20)); then
  echo "$0: 20 photos wanted in /usr/share/backgrounds; run scripts/install-deps.sh --bench" >&2
  exit 1
fi

for i in "${!photos[@]}"; do
  photo=${photos[$i]}
  # Both run once on their own first, so that a failure shows here; hyperfine's warnings about a noisy
  # machine are no news.
  "$program" "${options[@]}" "$photo" >"$work/$i.new.jpg"
  "$pipeline" "${options[@]}" "$photo" >"$work/$i.old.jpg"
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/$i.json" \
    "$program ${options[*]} $photo" "$pipeline ${options[*]} $photo" >/dev/null 2>&1
done

python3 - "$work" "${photos[@]}" <<'PY'
import json, os, sys
work, photos = sys.argv[1], sys.argv[2:]

def image_data(path):
    """The JPEG without its APPn and COM segments."""
    b = open(path, "rb").read()
    out, i = bytearray(b[:2]), 2
    while i + 4 <= len(b) and b[i + 1] != 0xDA:
        n = (b[i + 2] << 8) | b[i + 3]
        if not (0xE0 <= b[i + 1] <= 0xEF or b[i + 1] == 0xFE):
            out += b[i:i + 2 + n]
        i += 2 + n
    return bytes(out + b[i:])

totals = dict(new=0.0, old=0.0, new_cpu=0.0, old_cpu=0.0, new_size=0, old_size=0, new_data=0, old_data=0)
same = 0
print(f"{'photo':<36} {'new ms':>7} {'pipe ms':>7} {'ratio':>5} {'cpu':>5} {'new bytes':>9} {'pipe bytes':>10} "
      f"{'image data':>10}")
for i, photo in enumerate(photos):
    new, old = json.load(open(f"{work}/{i}.json"))["results"]
    new_file, old_file = f"{work}/{i}.new.jpg", f"{work}/{i}.old.jpg"
    new_data, old_data = image_data(new_file), image_data(old_file)
    same += new_data == old_data
    row = dict(new=new["mean"], old=old["mean"], new_cpu=new["user"] + new["system"],
               old_cpu=old["user"] + old["system"], new_size=os.path.getsize(new_file),
               old_size=os.path.getsize(old_file), new_data=len(new_data), old_data=len(old_data))
    for key in totals:
        totals[key] += row[key]
    print(f"{os.path.basename(photo)[:36]:<36} {row['new'] * 1000:7.0f} {row['old'] * 1000:7.0f} "
          f"{row['new'] / row['old']:5.2f} {row['new_cpu'] / row['old_cpu']:5.2f} {row['new_size']:9d} "
          f"{row['old_size']:10d} {'same' if new_data == old_data else 'DIFFERENT':>10}")
t = totals
print(f"cjpeg-mod on {len(photos)} photos: time {t['new']:.2f} s, pipeline {t['old']:.2f} s: ratio "
      f"{t['new'] / t['old']:.2f}; processor time ratio {t['new_cpu'] / t['old_cpu']:.2f}; "
      f"image data {(t['new_data'] / t['old_data'] - 1) * 100:+.2f}%, the same bytes on "
      f"{same} of {len(photos)}; whole files {(t['new_size'] / t['old_size'] - 1) * 100:+.2f}% with the metadata "
      f"now kept")
PY
