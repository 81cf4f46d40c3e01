#!/usr/bin/env bash
# Makes dist/zorv-windows-x64.zip: zorv.exe (built by scripts/build-windows.sh), the README, and where the
# seven compressors go (packaging/windows/TOOLS.txt). The compressors themselves are the user's.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-windows.sh
stage=build/package/zorv-windows-x64
rm -rf build/package
mkdir -p "$stage" dist
cp build/windows/zorv.exe README.md packaging/windows/TOOLS.txt "$stage/"
rm -f dist/zorv-windows-x64.zip
(cd build/package && cmake -E tar cf ../../dist/zorv-windows-x64.zip --format=zip zorv-windows-x64)
echo "dist/zorv-windows-x64.zip"
