#!/usr/bin/env bash
# Installs what zorv needs, builds it, builds the folder of compressors and runs the server on it.
# Extra arguments go to zorv, e.g. scripts/run.sh -port 9000 -cacheDir ~/.cache/zorv
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_TESTS=OFF >/dev/null
cmake --build build/run --target zorv cjpeg-mod cwebp-adapter gif2webp-adapter
tools/build-toolfolder.sh build/tools build/run
exec build/run/src/zorv -binDir "$PWD/build/tools" "$@"
