#!/usr/bin/env bash
# How the server holds up with many images and during a batch, each figure beside a reference from the
# same run: GET /images with 100 000 registered images against nginx serving the same body as a static
# file; resident memory with those images against a minimal Go program holding the same records in two
# maps; and the p99 latency of GET /images and of cached thumbnails, asked for at a front end's pace,
# while 1 000 images are compressed with the real tools, against the same figures on the idle server and
# with busy loops at the tools' priority in place of the batch.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target zorv >/dev/null
command -v wrk >/dev/null && command -v nginx >/dev/null && command -v go >/dev/null || scripts/install-deps.sh --bench

source bench/common.bash
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }

# --- 100 000 registered images -----------------------------------------------------------------------
make_image_tree "$work/tree"

tools/build-toolfolder.sh "$work/tools" >/dev/null
port=$(free_port)
"$build/src/zorv" -port "$port" -cacheDir "$work/cache" -binDir "$work/tools" >/dev/null 2>&1 &
zorv_pid=$!
pids+=("$zorv_pid")
wait_port "$port"
url=http://127.0.0.1:$port
curl -s -o /dev/null -X POST --data "{\"paths\":[\"$work/tree\"]}" "$url/include"
registered_kb=$(rss_kb "$zorv_pid")
curl -s -o "$work/images.json" "$url/images"
listed_kb=$(rss_kb "$zorv_pid")

(cd bench/registry_go && GOCACHE="$work/gocache" go build -o "$work/registry_go" .)
go_kb=$(find "$work/tree" -type f -printf '%s %p\n' | "$work/registry_go" | awk '{ print $1 }')

chmod 644 "$work/images.json"
nginx_port=$(free_port)
start_nginx "$nginx_port" "location = /images { default_type \"application/json; charset=utf-8\"; alias $work/images.json; }" 1
rps() { wrk -t1 -c"$2" -d10s "$1" | awk '/^Requests\/sec:/ { print $2 }'; }
for c in 1 4; do
  zorv_rps=$(rps "$url/images" "$c")
  nginx_rps=$(rps "http://127.0.0.1:$nginx_port/images" "$c")
  awk -v z="$zorv_rps" -v n="$nginx_rps" -v c="$c" -v size="$(stat -c %s "$work/images.json")" 'BEGIN {
    printf "GET /images, 100000 images (%.1f MB), %d connection(s)  zorv %.1f ms  nginx %.1f ms  ratio %.2f (target <= 1.2)\n",
           size / 1048576, c, 1000 / z, 1000 / n, n / z }'
done
awk -v r="$registered_kb" -v l="$listed_kb" -v g="$go_kb" 'BEGIN {
  printf "RSS, 100000 registered images  zorv %.1f MB  Go, two maps %.1f MB  ratio %.2f (target <= 1.3)\n", r / 1024, g / 1024, r / g
  printf "RSS with the listing kept      zorv %.1f MB (the encoded body of GET /images, kept between requests)\n", l / 1024
}'

# --- Latency during a batch of 1 000 compressions with the real tools ---------------------------------
mkdir -p "$work/base" "$work/batch"
convert -seed 3 -size 800x600 plasma:fractal -blur 0x1 "$work/base/p.png"
convert -seed 4 -size 800x600 plasma:fractal -blur 0x1 -quality 95 "$work/base/p.jpg"
convert -seed 5 -size 400x300 plasma:fractal -blur 0x1 \( -clone 0 -roll +20+10 \) -loop 0 -delay 10 \
  -colors 200 "$work/base/p.gif"
for i in $(seq 1000); do
  ext=$(echo png jpg gif | cut -d' ' -f$((i % 3 + 1)))
  cp "$work/base/p.$ext" "$work/batch/$(printf %04d "$i").$ext"
done
ids=$(curl -s -X POST --data "{\"paths\":[\"$work/batch\"]}" "$url/include" |
  python3 -c 'import json, sys; print(json.dumps([f["id"] for f in json.load(sys.stdin)["files"]]))')
mapfile -t thumbnails < <(python3 -c 'import json, sys; [print(f"/image/{i}/thumbnail") for i in json.loads(sys.argv[1])[:50]]' "$ids")
# Thumbnails made once, so the runs measure cached ones.
for t in "${thumbnails[@]}"; do curl -s -o /dev/null "$url$t"; done

# A front end's pace: the list a few times a second, thumbnails as rows scroll by.
p99() { bench/latency_probe.py "$port" "$@" | awk '{ print $2 }'; }
idle_list=$(p99 10 15 /images)
idle_thumb=$(p99 100 15 "${thumbnails[@]}")
# The control: the processors as busy as the batch keeps them, at the tools' idle priority, with no work in
# zorv at all. What this costs is the machine's share of the figures below.
burners=()
for _ in $(seq "$(nproc)"); do chrt -i 0 sh -c 'while :; do :; done' & burners+=($!); done
pids+=("${burners[@]}")
control_list=$(p99 10 15 /images)
control_thumb=$(p99 100 15 "${thumbnails[@]}")
kill "${burners[@]}"
curl -s -o /dev/null -X POST --data "{\"ids\":$ids}" "$url/compress"
busy_list=$(p99 10 15 /images)
busy_thumb=$(p99 100 15 "${thumbnails[@]}")
compressed=$(curl -s "$url/images" | grep -o '"compressedSize"' | wc -l)
awk -v il="$idle_list" -v bl="$busy_list" -v cl="$control_list" -v it="$idle_thumb" -v bt="$busy_thumb" \
  -v ct="$control_thumb" -v done="$compressed" 'BEGIN {
  printf "p99 GET /images during the batch   %.1f ms  idle %.1f ms  ratio %.2f (target <= 2)  busy loops alone %.2f\n", bl, il, bl / il, cl / il
  printf "p99 cached thumbnail during it     %.2f ms  idle %.2f ms  ratio %.2f (target <= 2)  busy loops alone %.2f\n", bt, it, bt / it, ct / it
  printf "(%d of 1000 images compressed when the measurements ended)\n", done }'
