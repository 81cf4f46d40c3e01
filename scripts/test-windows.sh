#!/usr/bin/env bash
# The Windows build under Wine: cross-compiles zorv.exe, its tool folder, its unit tests and the fake
# compressor, makes the zip and the installer, runs the unit tests under Wine (one Wine start per test
# program), then drives zorv.exe from Linux with the Linux build's test_wine (the Linux build folder is
# the first argument, build/release by default): with the fake compressor, with the real tool folder
# beside the Linux build's, and installed by the installer. The Wine prefix is made once, in build/wine;
# one wineserver serves the whole run and is ended after it.
set -euo pipefail
cd "$(dirname "$0")/.."
linux_build=${1:-build/release}

scripts/build-windows.sh --tests
scripts/package-windows.sh >/dev/null

export WINEPREFIX="$PWD/build/wine" WINEDEBUG=-all
# No Mono or Gecko: nothing here needs .NET or an embedded browser, and the prefix is made without asking.
# No menu builder: the installer's Start-menu entry stays in the prefix instead of reaching this desktop.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
# The server and Wine's own services (started by wineboot) hold no stream of this script's: a test
# runner waiting for the end of a test's output would otherwise wait for them.
wineserver --persistent </dev/null >/dev/null 2>&1 &
trap 'wineserver --kill' EXIT
wineboot --init </dev/null >/dev/null 2>&1

(cd build/windows && ctest --output-on-failure -j "$(nproc)")

cmake --build "$linux_build" -j "$(nproc)" --target test_wine
"$linux_build/tests/wine/test_wine" --gtest_brief=1
