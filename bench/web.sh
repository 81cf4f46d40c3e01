#!/usr/bin/env bash
# Benchmark of the whole server beside a reference from the same run: the whole compression workflow
# with the real tools on 200 images against the same tool chains run directly on N + 1 parallel lanes.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target zorv >/dev/null

source bench/common.bash
start_zorv() {  # port, extra options...
  local port=$1
  shift
  "$build/src/zorv" -port "$port" -cacheDir "$work/cache" "$@" >/dev/null 2>&1 &
  pids+=("$!")
  wait_port "$port"
}

# --- The whole workflow with the real tools ------------------------------------------------------------
tools/build-toolfolder.sh "$work/tools"
lanes=$(($(nproc) + 1))
mkdir -p "$work/base"
convert -seed 3 -size 640x480 plasma:fractal -blur 0x1 "$work/base/p.png"
convert -seed 4 -size 640x480 plasma:fractal -blur 0x1 -quality 95 "$work/base/p.jpg"
convert -seed 5 -size 320x240 plasma:fractal -blur 0x1 \( -clone 0 -roll +20+10 \) -loop 0 -delay 10 \
  -colors 200 "$work/base/p.gif"
for set in direct served; do
  mkdir -p "$work/$set"
  for i in $(seq 200); do
    ext=$(echo png jpg gif | cut -d' ' -f$((i % 3 + 1)))
    cp "$work/base/p.$ext" "$work/$set/$i.$ext"
  done
done

# The chains the server runs for an in-place compression to each image's own format, run in place too.
write_inplace_chain "$work/chain.sh"
direct_start=$(date +%s.%N)
# In the idle class and on one thread each, as zorv runs them (see bench/cli.sh).
ls "$work/direct"/* | OMP_NUM_THREADS=1 chrt --idle 0 xargs -P "$lanes" -n 1 "$work/chain.sh" "$work/tools"
direct_end=$(date +%s.%N)

flow_port=$(free_port)
start_zorv "$flow_port" -binDir "$work/tools"
served=$(/usr/bin/python3 - "$flow_port" "$work/served" <<'PY'
import asyncio, json, sys, time, urllib.request, websockets
port, folder = sys.argv[1], sys.argv[2]
def post(path, body):
    urllib.request.urlopen(urllib.request.Request(f"http://127.0.0.1:{port}{path}", json.dumps(body).encode()))
async def main():
    post("/include", {"paths": [folder]})
    async with websockets.connect(f"ws://127.0.0.1:{port}/ws", origin="http://localhost", max_queue=None) as ws:
        start = time.monotonic()
        post("/compress", {})
        ended = 0
        while ended < 200:
            ended += json.loads(await ws.recv())["kind"] != "COMPRESS_START"
        print(f"{time.monotonic() - start:.3f}")
asyncio.run(main())
PY
)
awk -v d0="$direct_start" -v d1="$direct_end" -v s="$served" -v lanes="$lanes" 'BEGIN {
  d = d1 - d0
  printf "workflow, 200 images, real tools  zorv %.2f s  tool chains on %d lanes %.2f s  ratio %.2f (target <= 1.1)\n",
         s, lanes, d, s / d
}'
