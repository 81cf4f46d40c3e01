#!/usr/bin/env bash
# The front end in headless Chromium: 100 000 registered images (first paint, scrolling, heap), a batch of
# 1 000 compressions with instant fake tools, and 20 000 earlier compressions. Figures beside their budgets
# and same-run references.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${BUILD_DIR:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_BENCH=ON -DZORV_TESTS=OFF >/dev/null
cmake --build "$build" --target zorv >/dev/null
(cd tests/ui && npm ci --no-audit --no-fund --loglevel=error)
ZORV_BINARY="$PWD/$build/src/zorv" node bench/ui_bench.mjs
