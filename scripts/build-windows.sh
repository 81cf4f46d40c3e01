#!/usr/bin/env bash
# Cross-compiles zorv for 64-bit Windows with Debian's MinGW-w64 (scripts/install-deps.sh installs it) and
# leaves one static file at build/windows/zorv.exe, with the tool folder it runs beside it in
# build/windows/tools: the Debian programs cross-built from Debian's source packages
# (tools/windows/build-debian-tools.sh, which reuses what it built before) and the project's own on the
# same libraries. With --tests, builds the unit tests and the end-to-end tests' programs as well, to run
# under Wine (scripts/test-windows.sh).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/windows
jobs=${ZORV_JOBS:-$(nproc)}
targets=(--target zorv cjpeg-mod cwebp-adapter gif2webp-adapter avif-adapter)
if [[ "${1:-}" == "--tests" ]]; then
  targets=()
fi
ZORV_JOBS=$jobs tools/windows/build-debian-tools.sh "$build/debian"
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DCMAKE_BUILD_TYPE=Release \
  -DZORV_WERROR=ON -DZORV_TESTS=ON -DZORV_WINDOWS_LIBS="$PWD/$build/debian/prefix" >/dev/null
cmake --build "$build" -j "$jobs" "${targets[@]}"
cp "$build/src/zorv.exe" "$build/zorv.exe"

# The tool folder under the names zorv runs; the adapters hand over to the Debian programs in debian\.
tools=$build/tools
rm -rf "$tools"
mkdir -p "$tools/debian"
cp "$build/debian/bin/pngquant.exe" "$tools/pngquant-mod.exe"
cp "$build/debian/bin/"{advpng,advdef,gifsicle}.exe "$tools/"
cp "$build/debian/bin/"{cwebp,gif2webp,cjpeg,avifenc}.exe "$tools/debian/"
cp "$build/tool-programs/cjpeg_mod/cjpeg-mod.exe" "$tools/"
cp "$build/tool-programs/cwebp_adapter/cwebp-adapter.exe" "$tools/cwebp.exe"
cp "$build/tool-programs/gif2webp_adapter/gif2webp-adapter.exe" "$tools/gif2webp.exe"
cp "$build/tool-programs/avif_adapter/avif-adapter.exe" "$tools/avifenc.exe"
