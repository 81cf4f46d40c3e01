#!/usr/bin/env bash
# Makes dist/zorv-windows-x64.zip and dist/zorv-setup-x64.exe (NSIS, packaging/windows/zorv.nsi) from the
# Windows build (scripts/build-windows.sh): zorv.exe with its tool folder beside it, the README for
# Windows users, each tool's licence text, and the list of Debian source packages the tools were built
# from, with their versions.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/build-windows.sh >/dev/null
stage=build/package/zorv-windows-x64
rm -rf build/package
mkdir -p "$stage/licences" dist
cp build/windows/zorv.exe packaging/windows/README.txt build/windows/debian/SOURCES.txt "$stage/"
cp -r build/windows/tools "$stage/"
cp build/windows/debian/licences/* "$stage/licences/"
rm -f dist/zorv-windows-x64.zip dist/zorv-setup-x64.exe
(cd build/package && cmake -E tar cf ../../dist/zorv-windows-x64.zip --format=zip zorv-windows-x64)
makensis -V2 -DSTAGE="$PWD/$stage" -DOUTFILE="$PWD/dist/zorv-setup-x64.exe" packaging/windows/zorv.nsi
echo "dist/zorv-windows-x64.zip"
echo "dist/zorv-setup-x64.exe"
