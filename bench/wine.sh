#!/usr/bin/env bash
# zorv.exe of the Windows build under Wine beside the Linux build, on the same machine and inputs:
# - GET /info and GET of a 200 KB file, wrk -t2 -c64, best of three each;
# - the first thumbnail of a 6000x4000 JPEG, the same picture as PNG, and a 30-frame 1200x800 GIF, over
#   HTTP, each image registered under three names so that each request makes a thumbnail anew; the best
#   of the three.
# Wine is not Windows: the ratios show that nothing of the Windows code is pathologically slow, not what
# Windows users will see.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target zorv >/dev/null
scripts/build-windows.sh >/dev/null
command -v wrk >/dev/null || scripts/install-deps.sh --bench

source bench/common.bash
export WINEPREFIX="$PWD/build/wine" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
wineserver --persistent </dev/null >/dev/null 2>&1 &
trap 'cleanup; wineserver --kill' EXIT
wineboot --init </dev/null >/dev/null 2>&1

# The thumbnail inputs of bench/thumbnail.sh, made once.
data=$build/bench-data/thumbnail
mkdir -p "$data"
make_thumbnail_inputs "$data"
mkdir -p "$work/images"
head -c 200000 /dev/urandom >"$work/images/0-small.png"
for kind in jpg png gif; do
  source_file=$data/photo.$kind
  [[ $kind == gif ]] && source_file=$data/anim.gif
  for copy in 1 2 3; do cp "$source_file" "$work/images/$kind-$copy.$kind"; done
done

# Starts one server of the given kind (linux or wine) on a port of its own, kept in ports[kind], and
# registers the images with it.
declare -A ports
start() {
  local port path=$work/images
  port=$(free_port)
  if [[ $1 == linux ]]; then
    "$build/src/zorv" -port "$port" -cacheDir "$work/cache-$1" >"$work/$1.log" 2>&1 &
  else
    wine build/windows/zorv.exe -port "$port" -cacheDir "Z:$work/cache-$1" >"$work/$1.log" 2>&1 &
    path="Z:${path//\//\\\\}"
  fi
  pids+=("$!")
  wait_port "$port"
  ports[$1]=$port
  curl -s -o /dev/null -X POST --data "{\"paths\":[\"$path\"]}" "http://127.0.0.1:$port/include"
}

# Milliseconds of the quickest first thumbnail among the three copies of kind (their identifiers).
best_thumbnail() {  # port, first identifier
  local best=1e9 t
  for id in $2 $(($2 + 1)) $(($2 + 2)); do
    t=$(curl -s -o /dev/null -w '%{time_total}' "http://127.0.0.1:$1/image/$id/thumbnail")
    best=$(awk -v x="$t" -v y="$best" 'BEGIN { print (x * 1000 < y ? x * 1000 : y) }')
  done
  echo "$best"
}

start linux
start wine
# Identifiers in name order: 1 the small file, 2-4 the GIFs, 5-7 the JPEGs, 8-10 the PNGs.
linux=http://127.0.0.1:${ports[linux]}
wine=http://127.0.0.1:${ports[wine]}
read -r linux_info wine_info < <(best_of_three rps "$linux/info" "$wine/info")
read -r linux_file wine_file < <(best_of_three rps "$linux/image/1/original" "$wine/image/1/original")
declare -A thumbnails
for kind in linux wine; do
  for first in gif:2 jpg:5 png:8; do
    thumbnails[$kind-${first%:*}]=$(best_thumbnail "${ports[$kind]}" "${first#*:}")
  done
done

row() {  # label, linux, wine, unit, higher is better (1) or lower (0)
  awk -v l="$1" -v a="$2" -v b="$3" -v u="$4" -v up="$5" 'BEGIN {
    printf "%-28s linux %9.1f %-6s wine %9.1f %-6s wine/linux %.2f (%s is better)\n", l, a, u, b, u, b / a,
           up ? "higher" : "lower" }'
}
row "GET /info, wrk -t2 -c64" "$linux_info" "$wine_info" req/s 1
row "GET 200 KB file, wrk -t2 -c64" "$linux_file" "$wine_file" req/s 1
for kind in jpg:"jpeg 6000x4000" png:"png 6000x4000" gif:"gif 1200x800x30"; do
  row "thumbnail ${kind#*:}" "${thumbnails[linux-${kind%%:*}]}" "${thumbnails[wine-${kind%%:*}]}" ms 0
done
