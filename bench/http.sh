#!/usr/bin/env bash
# HTTP benchmarks, each beside a reference measured in the same run on the same machine:
# - GET /info, wrk -t2 -c64, against nginx's `return 200` with its access log on;
# - GET of a 200 KB file, wrk -t2 -c64, against nginx with sendfile;
# - one download of a 1 GiB file with curl, against nginx;
# - 10 000 idle keep-alive connections held: the resident memory they add to zorv, and the p99 latency of
#   GET /info from a new client against the same figure with nothing held;
# and zorv's idle resident memory after start-up. zorv writes its request log to a file, as nginx does.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target zorv >/dev/null
command -v wrk >/dev/null && command -v nginx >/dev/null || scripts/install-deps.sh --bench

source bench/common.bash

head -c 200000 /dev/urandom >"$work/small.png"
head -c 1073741824 /dev/zero >"$work/big.png"
# nginx workers run as an unprivileged user: let them read the files.
chmod 644 "$work/small.png" "$work/big.png"

zorv_port=$(free_port)
"$build/src/zorv" -port "$zorv_port" -cacheDir "$work/cache" >"$work/zorv.log" 2>&1 &
zorv_pid=$!
pids+=("$zorv_pid")
wait_port "$zorv_port"
sleep 1
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$zorv_pid/status"; }
idle_rss=$(rss_kb)
for file in small big; do  # identifiers 1 and 2
  curl -s -o /dev/null -X POST --data "{\"paths\":[\"$work/$file.png\"]}" "http://127.0.0.1:$zorv_port/include"
done
zorv=http://127.0.0.1:$zorv_port

nginx_port=$(free_port)
start_nginx "$nginx_port" "location = /info { default_type \"application/json; charset=utf-8\"; return 200 '{\"ack\":true}'; }
    location /files/ { alias $work/; }" auto log
nginx=http://127.0.0.1:$nginx_port

# The p99 latency in milliseconds of GET /info on one new connection.
p99() {
  wrk -t1 -c1 -d5s --latency "$1" | awk '$1 == "99%" {
    v = $2; n = v + 0
    if (v ~ /us$/) n /= 1000; else if (v ~ /ms$/) n *= 1; else if (v ~ /s$/) n *= 1000
    print n }'
}

read -r zorv_info nginx_info < <(best_of_three rps "$zorv/info" "$nginx/info")
read -r zorv_small nginx_small < <(best_of_three rps "$zorv/image/1/original" "$nginx/files/small.png")
read -r zorv_big nginx_big < <(best_of_three download "$zorv/image/2/original" "$nginx/files/big.png")

p99_alone=$(p99 "$zorv/info")
before=$(rss_kb)
# Holds 10 000 kept-alive connections, each after one request, until told to let go.
python3 - "$zorv_port" >"$work/holder.out" <<'PY' &
import resource, socket, sys, time
soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
held = []
for _ in range(10000):
    s = socket.create_connection(("127.0.0.1", int(sys.argv[1])))
    s.sendall(b"GET /info HTTP/1.1\r\nHost: localhost\r\n\r\n")
    got = b""
    while not got.endswith(b"{\"ack\":true}"):
        got += s.recv(4096)
    held.append(s)
print("held", flush=True)
time.sleep(86400)
PY
holder=$!
pids+=("$holder")
until grep -q held "$work/holder.out" 2>/dev/null; do sleep 0.2; done
held_rss=$(rss_kb)
p99_held=$(p99 "$zorv/info")
kill "$holder"

awk -v zi="$zorv_info" -v ni="$nginx_info" -v zs="$zorv_small" -v ns="$nginx_small" -v zb="$zorv_big" \
    -v nb="$nginx_big" -v idle="$idle_rss" -v before="$before" -v held="$held_rss" -v pa="$p99_alone" \
    -v ph="$p99_held" 'BEGIN {
  printf "GET /info, wrk -t2 -c64       zorv %9.0f req/s  nginx %9.0f req/s  ratio %.2f (target >= 1.0)\n", zi, ni, zi / ni
  printf "GET 200 KB file, wrk -t2 -c64 zorv %9.0f req/s  nginx %9.0f req/s  ratio %.2f (target >= 0.9)\n", zs, ns, zs / ns
  printf "1 GiB download, curl          zorv %7.2f GB/s    nginx %7.2f GB/s    ratio %.2f (target >= 0.9)\n", zb / 1e9, nb / 1e9, zb / nb
  printf "10000 idle connections held   added RSS %.1f MB (target <= 64 MB); GET /info p99 %.3f ms, alone %.3f ms, ratio %.2f (target <= 2)\n",
         (held - before) / 1024, ph, pa, ph / pa
  printf "idle RSS after start-up       zorv %7.1f MB (target <= 10 MB)\n", idle / 1024
}'
