#!/usr/bin/env bash
# Event fan-out over WebSocket, beside a reference from the same run: 1 000 events to each of 100
# clients, zorv's engine against a minimal Go server with a goroutine per client (bench/events_go); then
# 1 000 events to each of 1 000 clients, all delivered in order, with zorv's resident memory. The same
# client program reads both servers.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
command -v go >/dev/null || scripts/install-deps.sh --bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target events_server_driver events_clients_driver >/dev/null

source bench/common.bash
(cd bench/events_go && GOCACHE="$work/gocache" go build -o "$work/events_go" .)

# Runs a server (the command line after the port), the clients against it; prints "clients-in-order
# seconds peak-rss-kB".
fan_out() {  # clients, events, server command...
  local clients=$1 events=$2 port
  shift 2
  port=$(free_port)
  "$@" "$port" "$clients" "$events" >/dev/null 2>"$work/server.err" &
  local server=$!
  pids+=("$server")
  wait_port "$port"
  local result
  result=$(ulimit -n "$(ulimit -Hn)"; "$build/bench/events_clients_driver" "$port" "$clients" "$events") || true
  local rss
  rss=$(awk '/^VmHWM:/ {print $2}' "/proc/$server/status")
  kill "$server"
  wait "$server" 2>/dev/null || true
  echo "$result $rss"
}

read -r z_ok z_s _ < <(fan_out 100 1000 "$build/bench/events_server_driver")
read -r g_ok g_s _ < <(fan_out 100 1000 "$work/events_go")
read -r m_ok m_s m_rss < <(fan_out 1000 1000 "$build/bench/events_server_driver")

awk -v zo="$z_ok" -v zs="$z_s" -v go="$g_ok" -v gs="$g_s" -v mo="$m_ok" -v ms="$m_s" -v mr="$m_rss" 'BEGIN {
  printf "fan-out, 1000 events to 100 clients    zorv %.2f s (%d/100 in order)  Go %.2f s (%d/100)  ratio %.2f (target <= 1.0)\n",
         zs, zo, gs, go, zs / gs
  printf "fan-out, 1000 events to 1000 clients   zorv %.2f s, %d/1000 clients got all in order, peak RSS %.1f MB (target all, <= 150 MB)\n",
         ms, mo, mr / 1024
}'
