#!/usr/bin/env bash
# cjpeg-mod, the tool folder's JPEG encoder, against the djpeg | cjpeg pipeline it replaced
# (bench/cjpeg_mod_pipeline) in the same run, with zorv's options, on 20 real photos from Debian's
# wallpaper packages: time per photo (wall and processor), output size, and whether the image data (the
# file without its metadata markers) is the same. Ratios are what count; the machines are shared and noisy.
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
  "$program" "${options[@]}" "$photo" >"$work/$i.new.jpg"
  "$pipeline" "${options[@]}" "$photo" >"$work/$i.old.jpg"
  hyperfine -N --warmup 1 --runs "$runs" --export-json "$work/$i.json" \
    "$program ${options[*]} $photo" "$pipeline ${options[*]} $photo" >/dev/null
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

totals = dict(new=0.0, old=0.0, new_cpu=0.0, old_cpu=0.0, new_size=0, old_size=0)
same = 0
print(f"{'photo':<40} {'new ms':>8} {'pipeline ms':>11} {'ratio':>6} {'cpu ratio':>9} {'new bytes':>10} "
      f"{'pipe bytes':>10} {'size':>7}  image data")
for i, photo in enumerate(photos):
    new, old = json.load(open(f"{work}/{i}.json"))["results"]
    new_file, old_file = f"{work}/{i}.new.jpg", f"{work}/{i}.old.jpg"
    new_size, old_size = os.path.getsize(new_file), os.path.getsize(old_file)
    identical = image_data(new_file) == image_data(old_file)
    same += identical
    new_cpu, old_cpu = new["user"] + new["system"], old["user"] + old["system"]
    for key, value in (("new", new["mean"]), ("old", old["mean"]), ("new_cpu", new_cpu), ("old_cpu", old_cpu),
                       ("new_size", new_size), ("old_size", old_size)):
        totals[key] += value
    print(f"{os.path.basename(photo)[:40]:<40} {new['mean'] * 1000:8.0f} {old['mean'] * 1000:11.0f} "
          f"{new['mean'] / old['mean']:6.2f} {new_cpu / old_cpu:9.2f} {new_size:10d} {old_size:10d} "
          f"{(new_size / old_size - 1) * 100:+6.2f}%  {'same' if identical else 'DIFFERENT'}")
t = totals
print(f"cjpeg-mod on {len(photos)} photos: time {t['new']:.2f} s, pipeline {t['old']:.2f} s: "
      f"ratio {t['new'] / t['old']:.2f} (target <= 0.6); processor time ratio {t['new_cpu'] / t['old_cpu']:.2f}; "
      f"size {(t['new_size'] / t['old_size'] - 1) * 100:+.2f}% (target within 0.5%); "
      f"same image data on {same} of {len(photos)}")
PY
