#!/usr/bin/env bash
# Mixed load against one server for MINUTES (default 30): wrk on GET /info and GET /images, thumbnail and
# original fetches, 50 WebSocket clients that connect and drop, and compress/restore cycles over 500
# images with instant fake tools. Every minute it prints the server's resident memory, open descriptors
# and threads; it fails when any request errs or when memory, descriptors or threads grow after the
# first minute.
#   bench/soak.sh [MINUTES]
set -euo pipefail
cd "$(dirname "$0")/.."
minutes=${1:-30}

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target zorv >/dev/null
command -v wrk >/dev/null || scripts/install-deps.sh --bench

source bench/common.bash

# --- 500 small real images and compressors that keep the first 100 bytes --------------------------------
mkdir -p "$work/images" "$work/tools"
convert -seed 1 -size 64x48 plasma:fractal "$work/base.png"
convert -seed 2 -size 64x48 plasma:fractal -quality 90 "$work/base.jpg"
convert -seed 3 -size 64x48 plasma:fractal -colors 64 "$work/base.gif"
for i in $(seq 500); do
  ext=$(echo png jpg gif | cut -d' ' -f$((i % 3 + 1)))
  cp "$work/base.$ext" "$work/images/$i.$ext"
done
tool() { printf '#!/bin/sh\n%s\n' "$2" >"$work/tools/$1" && chmod +x "$work/tools/$1"; }
tool pngquant-mod 'head -c 100 "$1" > "${2#--output=}"'
tool advpng 'exit 0'
tool advdef 'exit 0'
tool cjpeg-mod 'head -c 100 "$8"'
tool gifsicle 'head -c 100 "$5" > "$4"'

port=$(free_port)
"$build/src/zorv" -port "$port" -cacheDir "$work/cache" -binDir "$work/tools" >"$work/server.log" 2>&1 &
zorv_pid=$!
pids+=("$zorv_pid")
wait_port "$port"
url=http://127.0.0.1:$port
curl -s -o /dev/null -X POST --data "{\"paths\":[\"$work/images\"]}" "$url/include"
python3 - "$work/files.lua" <<'PY'
import sys
with open(sys.argv[1], "w") as lua:
    lua.write("local n = 0\nrequest = function()\n  n = n % 1000 + 1\n"
              "  local kind = n % 2 == 0 and 'thumbnail' or 'original'\n"
              "  return wrk.format(nil, '/image/' .. (n % 500 + 1) .. '/' .. kind)\nend\n")
PY

# --- The load --------------------------------------------------------------------------------------------
duration=$((minutes * 60))
wrk -t1 -c4 -d"${duration}s" "$url/info" >"$work/info.txt" 2>&1 &
pids+=("$!")
wrk -t1 -c2 -d"${duration}s" "$url/images" >"$work/images.txt" 2>&1 &
pids+=("$!")
wrk -t1 -c4 -d"${duration}s" -s "$work/files.lua" "$url" >"$work/files.txt" 2>&1 &
pids+=("$!")
/usr/bin/python3 - "$port" "$duration" >"$work/clients.txt" 2>&1 <<'PY' &
# 50 clients that connect, read for a moment and drop; one driver that compresses and restores all images
# in turn, counting every failure.
import asyncio, json, random, sys, time, urllib.request, websockets
port, duration = sys.argv[1], float(sys.argv[2])
end = time.monotonic() + duration
errors, cycles, sessions = [], 0, 0

def post(path, body):
    with urllib.request.urlopen(urllib.request.Request(f"http://127.0.0.1:{port}{path}", json.dumps(body).encode()), timeout=60) as answer:
        if answer.status != 200:
            errors.append(f"{path}: {answer.status}")

async def client():
    global sessions
    while time.monotonic() < end:
        try:
            async with websockets.connect(f"ws://127.0.0.1:{port}/ws", origin=f"http://127.0.0.1:{port}", max_queue=None) as ws:
                stop = time.monotonic() + random.uniform(0.5, 3)
                while time.monotonic() < stop:
                    try:
                        await asyncio.wait_for(ws.recv(), 0.5)
                    except asyncio.TimeoutError:
                        await ws.send(".")
            sessions += 1
        except Exception as e:
            errors.append(f"ws: {e!r}")
            await asyncio.sleep(0.5)

async def driver():
    global cycles
    with urllib.request.urlopen(f"http://127.0.0.1:{port}/images") as answer:
        ids = [f["id"] for f in json.load(answer)["files"]]
    async with websockets.connect(f"ws://127.0.0.1:{port}/ws", origin=f"http://127.0.0.1:{port}", max_queue=None) as ws:
        while time.monotonic() < end:
            await asyncio.to_thread(post, "/compress", {"ids": []})
            ended = 0
            while ended < 500:
                event = json.loads(await asyncio.wait_for(ws.recv(), 120))
                if event["kind"] == "COMPRESS_FAILED":
                    errors.append(f"compress: {event['payload']}")
                ended += event["kind"] != "COMPRESS_START"
            await asyncio.to_thread(post, "/restore", {"ids": ids})
            cycles += 1

async def main():
    try:
        await asyncio.gather(driver(), *(client() for _ in range(50)))
    except Exception as e:
        errors.append(f"driver: {e!r}")
    print(f"compress/restore cycles {cycles}, WebSocket sessions {sessions}, errors {len(errors)}")
    for e in errors[:20]:
        print("  ", e)

asyncio.run(main())
PY
clients_pid=$!
pids+=("$clients_pid")

# --- Watching the server ---------------------------------------------------------------------------------
sample() { echo "$(awk '/^VmRSS:/ { print $2 }' "/proc/$zorv_pid/status") $(ls "/proc/$zorv_pid/fd" | wc -l) $(awk '/^Threads:/ { print $2 }' "/proc/$zorv_pid/status")"; }
echo "minute  RSS (MB)  descriptors  threads"
first=""
growth=0
for minute in $(seq "$minutes"); do
  sleep 60
  read -r rss fds threads < <(sample)
  awk -v m="$minute" -v r="$rss" -v f="$fds" -v t="$threads" 'BEGIN { printf "%6d  %8.1f  %11d  %7d\n", m, r / 1024, f, t }' 
  if [[ -z $first ]]; then
    first="$rss $fds $threads"
  else
    read -r rss1 fds1 threads1 <<<"$first"
    # Memory may move a little with the allocator; a tenth more than after the first minute is growth.
    if ((rss > rss1 * 11 / 10 || fds > fds1 + 8 || threads > threads1)); then growth=1; fi
  fi
done
wait "$clients_pid" || true

failed=$growth
for load in info images files; do
  summary=$(awk '/requests in/ { r = $1 } /Socket errors|Non-2xx/ { e = e " " $0 } END { print r " requests" (e ? ";" e : "") }' "$work/$load.txt")
  echo "wrk $load: $summary"
  grep -qE 'Socket errors|Non-2xx' "$work/$load.txt" && failed=1
done
cat "$work/clients.txt"
grep -q 'errors 0$' "$work/clients.txt" || failed=1
((growth)) && echo "resident memory, descriptors or threads grew after the first minute"
((failed)) && grep -a -m 10 '!!!' "$work/server.log"
exit "$failed"
