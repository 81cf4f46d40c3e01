#!/usr/bin/env bash
# Installs the Debian packages zorv needs: to build and run it (what scripts/run.sh asks for); with --test
# also what the tests, the Windows build and the Debian package's checks need (scripts/test.sh); with
# --bench the benchmarks' tools on top of those. Safe to run repeatedly: packages already present are
# skipped without touching the package lists.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config
  libboost1.81-dev libboost-json1.81-dev
  libjpeg62-turbo-dev libpng-dev libgif-dev libssl-dev zlib1g-dev
  # full decoding for scores and colour management: WebP with its demuxer, AVIF, Little CMS
  libwebp-dev libavif-dev liblcms2-dev
  # the compressors behind the tool folder
  pngquant advancecomp gifsicle webp libjpeg-turbo-progs libavif-bin
)

test_packages=(
  # tests
  libgtest-dev libgmock-dev python3 python3-websockets imagemagick
  clang libclang-rt-14-dev clang-format clang-tidy libbenchmark-dev
  # the Debian package's checks, and man to read its page
  lintian desktop-file-utils man-db
  # browser tests: Debian's Chromium, driven from Node.js
  chromium nodejs
  # the Windows build, cross-compiled, and Wine to test it
  g++-mingw-w64-x86-64-posix mingw-w64-tools libz-mingw-w64-dev wine64 wine
  # the Windows tool folder, cross-built from Debian's sources, and its installer
  nasm autoconf automake nsis
)

testing=0
[[ "${1:-}" == "--test" || "${1:-}" == "--bench" ]] && testing=1
((testing)) && packages+=("${test_packages[@]}")

if [[ "${1:-}" == "--bench" ]]; then
  # iproute2: a network namespace and a link of 1 Gbit/s for bench/browser.sh
  packages+=(wrk hyperfine nginx-light libvips-tools time golang-go iproute2)
  # real photos for bench/cjpeg_mod.sh and bench/quality.sh
  packages+=(lomiri-wallpapers-16.04 lomiri-wallpapers-20.04 ukui-wallpapers)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Node.js from elsewhere brings its own npm; Debian's needs the package.
((testing)) && ! command -v npm >/dev/null && missing+=(npm)

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Debian's source packages for the Windows tool folder come through a source list of the project's own.
"$(dirname "$0")/../tools/windows/debian-source.sh" prepare
