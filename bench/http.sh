#!/usr/bin/env bash
# HTTP benchmarks against nginx measured in the same run on the same machine: requests per second on
# GET /info (same body from nginx), throughput of the file answer of a 20 MB file, and zorv's idle
# resident memory after start-up. Prints each figure, the reference and the ratio.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target zorv >/dev/null
command -v wrk >/dev/null && command -v nginx >/dev/null || scripts/install-deps.sh --bench


source bench/common.bash

# The 20 MB image both servers send.
head -c 20000000 /dev/urandom >"$work/big.png"
# nginx workers run as an unprivileged user: let them read the file.
chmod 644 "$work/big.png"

zorv_port=$(free_port)
"$build/src/zorv" -port "$zorv_port" -cacheDir "$work/cache" >/dev/null 2>&1 &
zorv_pid=$!
pids+=("$zorv_pid")
wait_port "$zorv_port"
sleep 1
rss_kb=$(awk '/^VmRSS:/ {print $2}' "/proc/$zorv_pid/status")
curl -s -o /dev/null -X POST --data "{\"paths\":[\"$work/big.png\"]}" "http://127.0.0.1:$zorv_port/include"

nginx_port=$(free_port)
start_nginx "$nginx_port" "location = /info { default_type \"application/json; charset=utf-8\"; return 200 '{\"ack\":true}'; }
    location = /big.png { root $work; }"

# Requests per second and transfer per second (bytes) of one wrk run.
measure() {
  wrk -t2 -c"$2" -d10s "$1" | awk '
    /^Requests\/sec:/ { rps = $2 }
    /^Transfer\/sec:/ { v = $2; u = substr(v, length(v) - 1); n = v + 0
                        if (u == "GB") n *= 1073741824; else if (u == "MB") n *= 1048576; else if (u == "KB") n *= 1024
                        bps = n }
    END { printf "%.0f %.0f\n", rps, bps }'
}

read -r zorv_rps _ < <(measure "http://127.0.0.1:$zorv_port/info" 64)
read -r nginx_rps _ < <(measure "http://127.0.0.1:$nginx_port/info" 64)
read -r _ zorv_bps < <(measure "http://127.0.0.1:$zorv_port/image/1/original" 8)
read -r _ nginx_bps < <(measure "http://127.0.0.1:$nginx_port/big.png" 8)

awk -v zr="$zorv_rps" -v nr="$nginx_rps" -v zb="$zorv_bps" -v nb="$nginx_bps" -v rss="$rss_kb" 'BEGIN {
  printf "GET /info            zorv %9.0f req/s   nginx %9.0f req/s   ratio %.2f (target >= 0.8)\n", zr, nr, zr / nr
  printf "20 MB file answer    zorv %7.0f MB/s     nginx %7.0f MB/s     ratio %.2f (target >= 0.9)\n", zb / 1048576, nb / 1048576, zb / nb
  printf "idle RSS             zorv %7.1f MB                                  (target <= 10 MB)\n", rss / 1024
}'
