#!/usr/bin/env bash
# zorv's JPEG step (cjpeg-mod with the server's options, and its search for a target score) beside mozjpeg as
# sharp runs it at quality 75, on real photographs from Debian's wallpaper packages (scripts/install-deps.sh
# --bench) and on their PNGs (made into quality-100 JPEGs first, as a photo usually arrives): bytes of image
# data (metadata markers left out, since sharp drops them), SSIMULACRA2 median and worst from zorv's own
# scorer (bench/ssimulacra2.cpp, which decodes as zorv does), processor time, and per image the bytes that
# mozjpeg needs for zorv's score. Then cjpeg-mod -target at mozjpeg's median score and at 80, 85 and 90:
# bytes against mozjpeg's, how many images reach the target, and the processor time against the fixed
# settings'. Then the AVIF, WebP and PNG rows.
#   CJPEG_MOD=PATH            another cjpeg-mod to measure
#   REFERENCE_CJPEG_MOD=PATH  a second one beside it (today's, say)
#   CROP=N                    centre crops of N x N pixels, for quick tuning runs
#   TARGETS=0                 the fixed settings only
#   CACHE=DIR                 keeps mozjpeg's scores per quality between runs (for tuning on one machine)
#   JOBS=N                    images encoded at once (4)
#   FORMATS=0                 leaves out the AVIF, WebP and PNG rows (formats_rows below)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target cjpeg-mod ssimulacra2 >/dev/null
(cd bench && npm ci --no-audit --no-fund --silent)

mapfile -t photos < <(find /usr/share/backgrounds -maxdepth 1 -name '*.jpg' | sort)
mapfile -t pngs < <(find /usr/share/backgrounds -maxdepth 1 -name '*.png' | sort)
if ((${#photos[@]} < 20 || ${#pngs[@]} < 5)); then
  echo "$0: the wallpaper packages are missing; run scripts/install-deps.sh --bench" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 bench/quality.py --work "$work" --cache "${CACHE:-}" --scorer "$build/bench/ssimulacra2" \
  --cjpeg-mod "${CJPEG_MOD:-$build/tools/cjpeg_mod/cjpeg-mod}" --reference-cjpeg-mod "${REFERENCE_CJPEG_MOD:-}" \
  --crop "${CROP:-0}" --jobs "${JOBS:-4}" --targets "${TARGETS:-1}" --photos "${photos[@]}" --pngs "${pngs[@]}"

# The AVIF, WebP and PNG rows (bench/quality_formats.py): the tool folder's avifenc and cwebp as the server
# runs them, at their fixed settings and with the targets 80, 85 and 90, beside sharp's AVIF and WebP at
# sharp's defaults (and zorv's bytes against sharp's where sharp's median score is zorv's), and the PNG
# quantizer with each target's quality range.
formats_rows() {
  cmake --build "$build" --target cwebp-adapter gif2webp-adapter avif-adapter pngquant_quality_driver >/dev/null
  tools/build-toolfolder.sh "$work/tools" "$build"
  mkdir -p "$work/formats"
  python3 bench/quality_formats.py --work "$work/formats" --tools "$work/tools" --scorer "$build/bench/ssimulacra2" \
    --png-range "$build/bench/pngquant_quality_driver" --jobs "${JOBS:-4}" --photos "${photos[@]}" --pngs "${pngs[@]}"
}
[[ ${FORMATS:-1} == 0 ]] || formats_rows
