#!/usr/bin/env bash
# Installs what building and running zorv needs (not the test tools), builds it in build/run, lays its tool
# folder out beside the binary (build/run/src/tools, where zorv finds it without -binDir) and runs the
# server. Extra arguments go to zorv, e.g. scripts/run.sh -port 9000 -cacheDir ~/.cache/zorv
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
# One compile job per processor, as long as each has 512 MiB: the heaviest file (the HTTP server, on
# Boost.Asio and Beast) takes about 400 MB to compile, and a small machine must not start swapping.
jobs=$(nproc)
memory_jobs=$(awk '/^MemAvailable:/ { print int($2 / 524288) }' /proc/meminfo)
((memory_jobs >= jobs)) || jobs=$((memory_jobs > 1 ? memory_jobs : 1))
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_TESTS=OFF >/dev/null
cmake --build build/run -j "$jobs" --target zorv cjpeg-mod cwebp-adapter gif2webp-adapter avif-adapter
tools/build-toolfolder.sh build/run/src/tools build/run
exec build/run/src/zorv "$@"
