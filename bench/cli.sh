#!/usr/bin/env bash
# Benchmark of `zorv compress` beside references from the same run: 200 images (or the real ones in the
# folder PHOTOS) compressed in place with the real tools against the same tool chains run directly with
# xargs on N + 1 parallel lanes, with the processor time zorv spends itself, scoring every result, beside
# the tools'; and the time from starting `zorv compress` to its first compressor started, against the
# same for xargs.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target zorv >/dev/null
zorv=$PWD/$build/src/zorv

source bench/common.bash
tools/build-toolfolder.sh "$work/tools"
lanes=$(($(nproc) + 1))
rounds=${ROUNDS:-3}

mkdir -p "$work/base"
convert -seed 3 -size 640x480 plasma:fractal -blur 0x1 "$work/base/p.png"
convert -seed 4 -size 640x480 plasma:fractal -blur 0x1 -quality 95 "$work/base/p.jpg"
convert -seed 5 -size 320x240 plasma:fractal -blur 0x1 \( -clone 0 -roll +20+10 \) -loop 0 -delay 10 \
  -colors 200 "$work/base/p.gif"
fresh_images() {  # folder
  rm -rf "$1"
  mkdir -p "$1"
  if [[ -n ${PHOTOS:-} ]]; then
    cp -p "$PHOTOS"/* "$1/"
    return
  fi
  for i in $(seq 200); do
    ext=$(echo png jpg gif | cut -d' ' -f$((i % 3 + 1)))
    cp "$work/base/p.$ext" "$1/$i.$ext"
  done
}

# The chains zorv runs for a compression in place to each image's own format, run in place too.
write_inplace_chain "$work/chain.sh"

# Wall seconds, then the processor seconds of the command and the children it waited for: for xargs the
# tools themselves, for zorv its own work (the scores) but not its compressors, whose launcher it never
# waits for.
measured() { /usr/bin/time -f "%e %U %S" -o "$work/time" "$@" >/dev/null && awk '{ print $1, $2 + $3 }' "$work/time"; }

# --- 200 images (or PHOTOS, a folder of real ones): zorv compress against xargs, rounds interleaved ------
direct=() command=()
for _ in $(seq "$rounds"); do
  fresh_images "$work/direct"
  direct+=("$(measured sh -c "ls '$work/direct'/* | xargs -P $lanes -n 1 '$work/chain.sh' '$work/tools'")")
  fresh_images "$work/command"
  rm -rf "$work/cache"
  command+=("$(measured "$zorv" compress -binDir "$work/tools" -cacheDir "$work/cache" "$work/command")")
done
python3 - "$(printf '%s,' "${direct[@]}")" "$(printf '%s,' "${command[@]}")" "$lanes" "${PHOTOS:+real images}" <<'PY'
import statistics, sys
def runs(text): return [tuple(map(float, run.split())) for run in text.strip(",").split(",")]
direct, command = runs(sys.argv[1]), runs(sys.argv[2])
d, c = statistics.median(r[0] for r in direct), statistics.median(r[0] for r in command)
tools, scores = statistics.median(r[1] for r in direct), statistics.median(r[1] for r in command)
what = sys.argv[4] or "200 images"
print(f"zorv compress, {what}, real tools  {c:.2f} s  tool chains with xargs -P {sys.argv[3]}  {d:.2f} s  "
      f"ratio {c / d:.2f} (target <= 1.0 without the scores, 1.1 with them)")
print(f"  processor time: tools {tools:.1f} s, zorv itself (scoring every result) {scores:.1f} s = "
      f"{100 * scores / tools:.0f}% of the tools'")
PY

# --- Start-up to the first compressor started ---------------------------------------------------------
# A tool folder whose pngquant-mod notes the moment it starts, then runs the real one.
mkdir -p "$work/stamped"
for tool in "$work/tools"/*; do ln -sf "$(readlink -f "$tool")" "$work/stamped/$(basename "$tool")"; done
rm "$work/stamped/pngquant-mod"
cat >"$work/stamped/pngquant-mod" <<SH
#!/bin/sh
date +%s%N >"$work/started"
exec "$(readlink -f "$work/tools/pngquant-mod")" "\$@"
SH
chmod +x "$work/stamped/pngquant-mod"
python3 - "$zorv" "$work" "$lanes" <<'PY'
import os, shutil, statistics, subprocess, sys, time
zorv, work, lanes = sys.argv[1:]
def first_tool(command):
    shutil.copy(f"{work}/base/p.png", f"{work}/one.png")
    if os.path.exists(f"{work}/started"): os.remove(f"{work}/started")
    start = time.time_ns()
    subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    with open(f"{work}/started") as f: return (int(f.read()) - start) / 1e6
zorv_ms, xargs_ms = [], []
for _ in range(20):
    shutil.rmtree(f"{work}/cache", ignore_errors=True)
    zorv_ms.append(first_tool([zorv, "compress", "-binDir", f"{work}/stamped", "-cacheDir", f"{work}/cache", f"{work}/one.png"]))
    xargs_ms.append(first_tool(["sh", "-c", f"echo {work}/one.png | xargs -P {lanes} -n 1 {work}/chain.sh {work}/stamped"]))
z, x = statistics.median(zorv_ms), statistics.median(xargs_ms)
print(f"zorv compress, start-up to the first compressor  {z:.1f} ms  (xargs and its tool chain {x:.1f} ms; target <= 50 ms)")
PY
