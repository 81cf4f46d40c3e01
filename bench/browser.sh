#!/usr/bin/env bash
# What a browser sees, each figure beside its reference measured in the same run, with the ratio and its
# goal: a page load opens a new connection for GET /images; everything else is kept alive.
# - GET /images with 100 000 registered images, a new connection each, 3 back to back in 5 rounds, at
#   rest and right after a change (POST /remove of one image), against nginx sending the same JSON as a
#   file; the removed image must be gone from the very next listing;
# - resident memory with those images after 3 GET /images, against a minimal Go program holding the
#   same records in two maps (bench/registry_go) plus one body; after 100 at rest, against the figure
#   after the first; after the removals;
# - GET /info (wrk -t2 -c64) against nginx's `return 200`, GET of a 200 KB image against nginx with
#   sendfile, one download of 1 GiB against nginx; zorv writes its request log to a file and nginx its
#   access log; the best of three, taken in turns; and for the first two the server's processor time per
#   request, which other work on the machine disturbs less than the rate; the longest GET /info answer
#   while that 1 GiB download runs, against nginx;
# - a batch of 1 000 images with fake tools (a little processor work each) watched by 100 WebSocket
#   clients, against a Go server with a goroutine per client running the same tools the same way
#   (bench/events_go), and that Go server again with its tools in the idle scheduling class, as zorv runs
#   them; BATCH_ROUNDS rounds (2) of BATCH_IMAGES images (1 000), each printed;
# - GET /images from another machine: over a link of 1 Gbit/s to a network namespace (as root only), gzipped,
#   at rest and right after a removal, against nginx gzipping the same file as it sends it, and without
#   gzip against nginx without.
# Prints each figure as it is measured, with the load average: the machine is shared.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
command -v wrk >/dev/null && command -v nginx >/dev/null && command -v go >/dev/null && command -v tc >/dev/null ||
  scripts/install-deps.sh --bench
# ZORV names a zorv binary to measure in place of the build's; the clients' program is then built only
# when missing.
zorv_bin=${ZORV:-$build/src/zorv}
if [[ -z ${ZORV:-} || ! -x $build/bench/events_clients_driver ]]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
  cmake --build "$build" --target zorv events_clients_driver >/dev/null
fi

source bench/common.bash
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"; }
load() { cut -d' ' -f1 /proc/loadavg; }
start_zorv() {  # port, extra options... (-host ADDRESS first, when given)
  local port=$1
  shift
  "$zorv_bin" -port "$port" "$@" >>"$work/zorv.log" 2>&1 &
  zorv_pid=$!
  pids+=("$zorv_pid")
  wait_port "$port" "$([[ ${1:-} == -host ]] && echo "$2" || echo 127.0.0.1)"
}
stop_zorv() {
  kill "$zorv_pid"
  wait "$zorv_pid" 2>/dev/null || true
}
# One line of the table, printed as soon as its figure is measured.
row() {  # figure, zorv, reference, unit, ratio, goal, load
  printf "%-60s %10.2f %-4s %10.2f %-4s %6.2f  %-24s load %s\n" "$@"
}
printf "%-60s %15s %15s %6s  %-24s %s\n" figure zorv reference ratio goal "(1-minute load average)"
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
# Seconds of one GET on a connection of its own, the body read whole.
fetch() { curl -s -o "${2:-/dev/null}" -w '%{time_total}\n' "$1"; }
(cd bench/registry_go && GOCACHE="$work/gocache" go build -o "$work/registry_go" .)
(cd bench/events_go && GOCACHE="$work/gocache" go build -o "$work/events_go" .)

# --- GET /images with 100 000 registered images --------------------------------------------------------
make_image_tree "$work/tree"
port=$(free_port)
start_zorv "$port" -cacheDir "$work/cache"
zorv=http://127.0.0.1:$port
curl -s -o /dev/null -X POST --data "{\"paths\":[\"$work/tree\"]}" "$zorv/include"
fetch "$zorv/images" "$work/images.json" >/dev/null
rss_first=$(rss_kb "$zorv_pid")
fetch "$zorv/images" >/dev/null
fetch "$zorv/images" >/dev/null
rss_third=$(rss_kb "$zorv_pid")
body=$(stat -c %s "$work/images.json")
go_kb=$(find "$work/tree" -type f -printf '%s %p\n' | "$work/registry_go" | awk '{ print $1 }')

chmod 644 "$work/images.json"
nginx_port=$(free_port)
start_nginx "$nginx_port" "location = /images { default_type \"application/json; charset=utf-8\"; alias $work/images.json; }
    location = /info { default_type \"application/json; charset=utf-8\"; return 200 '{\"ack\":true}'; }
    location /files/ { alias $work/; }" auto log
nginx=http://127.0.0.1:$nginx_port

listing_load=$(load)
: >"$work/zorv_rest"
: >"$work/nginx_rest"
for _ in 1 2 3 4 5; do
  for _ in 1 2 3; do fetch "$zorv/images" >>"$work/zorv_rest"; done
  for _ in 1 2 3; do fetch "$nginx/images" >>"$work/nginx_rest"; done
done
for _ in $(seq 100 | tail -n +19); do fetch "$zorv/images" >/dev/null; done
rss_hundred=$(rss_kb "$zorv_pid")
# A removal, then the listing at once: the first body after it must leave the image out, so it is saved
# to a file for the check. Saving 9 MB costs the client several milliseconds more than sending them away,
# so its reference is nginx's listing saved the same way, taken in turns with it.
: >"$work/zorv_change"
: >"$work/zorv_removal"
: >"$work/nginx_saved"
for id in 11 22 33 44 55; do
  removal=$(curl -s -o /dev/null -w '%{time_total}' -X POST --data "{\"ids\":[\"$id\"]}" "$zorv/remove")
  listing=$(fetch "$zorv/images" "$work/after.json")
  echo "$listing" >>"$work/zorv_change"
  fetch "$nginx/images" "$work/saved.json" >>"$work/nginx_saved"
  awk -v a="$removal" -v b="$listing" 'BEGIN { print a + b }' >>"$work/zorv_removal"
  gone=$(python3 -c 'import json, sys
print(all(f["id"] != sys.argv[2] for f in json.load(open(sys.argv[1]))["files"]))' "$work/after.json" "$id")
  [[ $gone == True ]] || echo "GET /images still lists image $id after its removal"
  fetch "$zorv/images" >>"$work/zorv_change"
  fetch "$zorv/images" >>"$work/zorv_change"
done
rss_changed=$(rss_kb "$zorv_pid")
stop_zorv
zorv_rest=$(median <"$work/zorv_rest")
nginx_rest=$(median <"$work/nginx_rest")
zorv_change=$(awk 'NR % 3 == 1' "$work/zorv_change" | median)
zorv_removal=$(median <"$work/zorv_removal")
nginx_saved=$(median <"$work/nginx_saved")
ms() { awk -v s="$1" 'BEGIN { print s * 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print a / b }'; }
# A row of two times in seconds, printed in milliseconds beside their ratio.
row_ms() {  # figure, zorv seconds, reference seconds, goal, load
  row "$1" "$(ms "$2")" ms "$(ms "$3")" ms "$(ratio "$2" "$3")" "$4" "$5"
}
row_ms "GET /images, $((body / 1000)) kB, new connection each, at rest (nginx)" "$zorv_rest" "$nginx_rest" "<= 1.0" \
  "$listing_load"
row_ms "GET /images right after a POST /remove, saved (nginx, saved)" "$zorv_change" "$nginx_saved" "<= 1.0" \
  "$listing_load"
row_ms "POST /remove and that GET together (nginx's GET, saved)" "$zorv_removal" "$nginx_saved" \
  "(what the page waits)" "$listing_load"
row "RSS after 3 GET /images (Go, two maps; ratio without a body)" "$(ratio "$rss_third" 1024)" MB \
  "$(ratio "$go_kb" 1024)" MB \
  "$(ratio "$((rss_third - body / 1024))" "$go_kb")" "<= 1.3" "$listing_load"
row "RSS after 100 GET /images at rest (after the first)" "$(ratio "$rss_hundred" 1024)" MB "$(ratio "$rss_first" 1024)" MB \
  "$(ratio "$rss_hundred" "$rss_first")" "<= first + 1 MB" "$listing_load"
row "RSS after 5 removals, each listed 3 times (after 100 GET)" "$(ratio "$rss_changed" 1024)" MB \
  "$(ratio "$rss_hundred" 1024)" MB "$(ratio "$rss_changed" "$rss_hundred")" "(one more body kept)" "$listing_load"

# --- /info, a 200 KB image, 1 GiB ----------------------------------------------------------------------
head -c 200000 /dev/urandom >"$work/small.png"
head -c 1073741824 /dev/zero >"$work/big.png"
chmod 644 "$work/small.png" "$work/big.png"
port=$(free_port)
start_zorv "$port" -cacheDir "$work/cache2"
zorv=http://127.0.0.1:$port
for file in small big; do  # identifiers 1 and 2
  curl -s -o /dev/null -X POST --data "{\"paths\":[\"$work/$file.png\"]}" "$zorv/include"
done
# The processor time, in clock ticks, that the server's processes have used: zorv's, or nginx's workers'.
server_ticks() {  # zorv or nginx
  local ids=$zorv_pid
  [[ $1 == nginx ]] && ids=$(pgrep -P "$(cat "$work/nginx/nginx.pid")" | tr '\n' ' ')
  for id in $ids; do cat "/proc/$id/stat"; done | awk '{ sub(/.*\) /, ""); t += $12 + $13 } END { print t }'
}
# Microseconds of the server's processor time per request, over one wrk run: steadier than requests per
# second while other work shares the machine.
cpu_per_request() {  # URL, zorv or nginx
  local before after requests
  before=$(server_ticks "$2")
  requests=$(wrk -t2 -c64 -d5s "$1" | awk '/requests in/ { print $1 }')
  after=$(server_ticks "$2")
  awk -v t="$((after - before))" -v n="$requests" -v hz="$(getconf CLK_TCK)" 'BEGIN { print t / hz * 1e6 / n }'
}
read -r zorv_info nginx_info info_load < <(echo "$(best_of_three rps "$zorv/info" "$nginx/info") $(load)")
row "GET /info, wrk -t2 -c64, kept alive (nginx return 200), k req/s" "$(ratio "$zorv_info" 1000)" "" \
  "$(ratio "$nginx_info" 1000)" "" "$(ratio "$zorv_info" "$nginx_info")" ">= 1.0" "$info_load"
zorv_cpu=$(cpu_per_request "$zorv/info" zorv)
nginx_cpu=$(cpu_per_request "$nginx/info" nginx)
row "GET /info, server processor time per request, us" "$zorv_cpu" "" "$nginx_cpu" "" \
  "$(ratio "$zorv_cpu" "$nginx_cpu")" "<= 1.0 (steadier)" "$(load)"
read -r zorv_small nginx_small small_load < <(echo "$(best_of_three rps "$zorv/image/1/original" "$nginx/files/small.png") $(load)")
row "GET of a 200 KB image, wrk -t2 -c64 (nginx sendfile), k req/s" "$(ratio "$zorv_small" 1000)" "" \
  "$(ratio "$nginx_small" 1000)" "" "$(ratio "$zorv_small" "$nginx_small")" ">= 1.0" "$small_load"
zorv_cpu=$(cpu_per_request "$zorv/image/1/original" zorv)
nginx_cpu=$(cpu_per_request "$nginx/files/small.png" nginx)
row "GET of a 200 KB image, server processor time per request, us" "$zorv_cpu" "" "$nginx_cpu" "" \
  "$(ratio "$zorv_cpu" "$nginx_cpu")" "<= 1.0 (steadier)" "$(load)"
read -r zorv_big nginx_big big_load < <(echo "$(best_of_three download "$zorv/image/2/original" "$nginx/files/big.png") $(load)")
row "one download of 1 GiB (nginx)" "$(ratio "$zorv_big" 1e9)" GB/s "$(ratio "$nginx_big" 1e9)" GB/s \
  "$(ratio "$zorv_big" "$nginx_big")" ">= 0.95" "$big_load"
# The longest /info answer while that download runs, over 4 connections so that every event loop gets
# some: a loop that one fast download kept to itself shows here. The median of three, taken in turns.
longest_during() {  # server's port, download URL
  bench/probe_during.py "$1" 4 /info curl -s -o /dev/null "$2" | awk '{ print $3 }'
}
: >"$work/zorv_during"
: >"$work/nginx_during"
for _ in 1 2 3; do
  longest_during "$port" "$zorv/image/2/original" >>"$work/zorv_during"
  longest_during "$nginx_port" "$nginx/files/big.png" >>"$work/nginx_during"
done
zorv_during=$(median <"$work/zorv_during")
nginx_during=$(median <"$work/nginx_during")
row "longest GET /info during that download, 4 connections (nginx)" "$zorv_during" ms "$nginx_during" ms \
  "$(ratio "$zorv_during" "$nginx_during")" "(a turn of 2 MB: ms)" "$(load)"
stop_zorv
rm -f "$work/big.png"

# --- A batch with fake tools, watched by 100 WebSocket clients ---------------------------------------
mkdir -p "$work/fake" "$work/base"
cat >"$work/fake/gifsicle" <<'SH'
#!/bin/sh
# -O5 --lossy=30 -o OUTPUT INPUT: a little work, then the first bytes of the input.
i=0
while [ $i -lt 10000 ]; do i=$((i + 1)); done
head -c 100 "$5" >"$4"
SH
chmod +x "$work/fake/gifsicle"
convert -seed 5 -size 64x64 plasma:fractal -colors 64 "$work/base/p.gif"
batch_images=${BATCH_IMAGES:-1000}
copy_batch() {  # folder
  rm -rf "$1"
  mkdir -p "$1"
  for i in $(seq -w "$batch_images"); do cp "$work/base/p.gif" "$1/$i.gif"; done
}
# Prints "seconds clients-that-saw-every-image-end".
watch_batch() {  # port
  local out
  out=$(ulimit -n "$(ulimit -Hn)"; "$build/bench/events_clients_driver" "$1" 100 "$batch_images" compress) || true
  echo "$out" | awk '{ print $2, $1 }'
}
batch_go() {  # idle: yes or no
  copy_batch "$work/batch"
  ls "$work/batch"/*.gif >"$work/batch.list"
  local port
  port=$(free_port)
  EVENTS_GO_IDLE=$1 "$work/events_go" "$port" 100 "$work/fake" "$work/batch.list" >/dev/null 2>&1 &
  local server=$!
  pids+=("$server")
  wait_port "$port"
  watch_batch "$port"
  kill "$server"
  wait "$server" 2>/dev/null || true
}
batch_zorv() {
  copy_batch "$work/batch"
  rm -rf "$work/cache3"
  local port
  port=$(free_port)
  start_zorv "$port" -cacheDir "$work/cache3" -binDir "$work/fake"
  curl -s -o /dev/null -X POST --data "{\"paths\":[\"$work/batch\"]}" "http://127.0.0.1:$port/include"
  watch_batch "$port"
  stop_zorv
}
for _ in $(seq "${BATCH_ROUNDS:-2}"); do
  batch_load=$(load)
  read -r zorv_batch zorv_clients < <(batch_zorv)
  read -r go_batch _ < <(batch_go no)
  read -r go_idle_batch _ < <(batch_go yes)
  row "batch of $batch_images, fake tools, 100 clients, $zorv_clients saw all (Go), s" "$zorv_batch" "" "$go_batch" "" \
    "$(ratio "$zorv_batch" "$go_batch")" "<= 1.0" "$batch_load"
  row "the same, Go running its tools in the idle class as zorv does" "$zorv_batch" "" "$go_idle_batch" "" \
    "$(ratio "$zorv_batch" "$go_idle_batch")" "(what the class costs)" "$batch_load"
done

# --- GET /images from another machine ------------------------------------------------------------------
# A veth pair to a network namespace of its own, whose server side sends at 1 Gbit/s as a wired network
# would; zorv listens on that address alone. Needs root for ip and tc.
net=zorv-bench-$$
if [[ $EUID != 0 ]] || ! ip netns add "$net" 2>/dev/null; then
  echo "GET /images from another machine: skipped (needs root and network namespaces)"
  exit 0
fi
trap 'ip netns delete "$net" 2>/dev/null || true; cleanup' EXIT  # the veth pair goes with the namespace
ip link add "zb$$" type veth peer name "zb$$p" netns "$net"
ip addr add 10.201.0.1/30 dev "zb$$"
ip link set "zb$$" up
ip -n "$net" addr add 10.201.0.2/30 dev "zb$$p"
ip -n "$net" link set "zb$$p" up
tc qdisc add dev "zb$$" root tbf rate 1gbit burst 128kb latency 50ms
kill "$(cat "$work/nginx/nginx.pid")"
nginx_port=$(free_port)
start_nginx "$nginx_port" "listen 10.201.0.1:$nginx_port; gzip on; gzip_comp_level 1; gzip_types *;
    location = /images { default_type \"application/json; charset=utf-8\"; alias $work/images.json; }" auto log
port=$(free_port)
start_zorv "$port" -host 10.201.0.1 -cacheDir "$work/cache4"
zorv=http://10.201.0.1:$port
nginx=http://10.201.0.1:$nginx_port
curl -s -o /dev/null -X POST --data "{\"paths\":[\"$work/tree\"]}" "$zorv/include"
remote_fetch() {  # URL, [--compressed]
  ip netns exec "$net" curl -s ${2:-} -o /dev/null -w '%{time_total}\n' "$1"
}
network_load=$(load)
for file in zorv_gzip nginx_gzip zorv_plain nginx_plain zorv_gzip_change zorv_gzip_removal; do : >"$work/$file"; done
for _ in 1 2 3 4 5; do
  for _ in 1 2 3; do remote_fetch "$zorv/images" --compressed >>"$work/zorv_gzip"; done
  for _ in 1 2 3; do remote_fetch "$nginx/images" --compressed >>"$work/nginx_gzip"; done
  remote_fetch "$zorv/images" >>"$work/zorv_plain"
  remote_fetch "$nginx/images" >>"$work/nginx_plain"
done
for id in 11 22 33 44 55; do
  removal=$(ip netns exec "$net" curl -s -o /dev/null -w '%{time_total}' -X POST --data "{\"ids\":[\"$id\"]}" \
    "$zorv/remove")
  listing=$(remote_fetch "$zorv/images" --compressed)
  echo "$listing" >>"$work/zorv_gzip_change"
  awk -v a="$removal" -v b="$listing" 'BEGIN { print a + b }' >>"$work/zorv_gzip_removal"
done
stop_zorv
zorv_gzip=$(median <"$work/zorv_gzip")
nginx_gzip=$(median <"$work/nginx_gzip")
zorv_gzip_change=$(median <"$work/zorv_gzip_change")
zorv_gzip_removal=$(median <"$work/zorv_gzip_removal")
zorv_plain=$(median <"$work/zorv_plain")
nginx_plain=$(median <"$work/nginx_plain")
row_ms "GET /images from another machine, 1 Gbit/s, gzip, at rest (nginx gzip)" "$zorv_gzip" "$nginx_gzip" "<= 1.0" \
  "$network_load"
row_ms "the same right after a POST /remove (nginx gzip)" "$zorv_gzip_change" "$nginx_gzip" "<= 1.0" "$network_load"
row_ms "POST /remove and that GET together (nginx's GET, gzip)" "$zorv_gzip_removal" "$nginx_gzip" \
  "(what the page waits)" "$network_load"
row_ms "the same link without gzip (nginx without)" "$zorv_plain" "$nginx_plain" "(what gzip saves)" "$network_load"
