#!/usr/bin/env bash
# Cross-compiles zorv for 64-bit Windows with Debian's MinGW-w64 (scripts/install-deps.sh installs it) and
# leaves one static file at build/windows/zorv.exe. With --tests, builds the unit tests and the end-to-end
# tests' programs as well, to run under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
tests=OFF
targets=(--target zorv)
if [[ "${1:-}" == "--tests" ]]; then
  tests=ON
  targets=()
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZORV_WERROR=ON -DZORV_TESTS="$tests" >/dev/null
cmake --build "$build" -j "${ZORV_JOBS:-$(nproc)}" "${targets[@]}"
cp "$build/src/zorv.exe" "$build/zorv.exe"
