#!/usr/bin/env bash
# Installs what the tests need, builds zorv with warnings as errors, and runs every test (the browser
# tests included), the Debian package as installed and the Windows build's tests under Wine; then runs
# the unit tests once more under AddressSanitizer and UndefinedBehaviorSanitizer, and the tests of the
# layers that share state between threads under ThreadSanitizer.
#
# With --quick, the loop to run while working: the checks of the sources below, an incremental build of
# build/release and the unit tests (ctest -L unit), with nothing installed, no clang-tidy, no browser, no
# Windows build and no sanitizers; the full run is what CI calls.
set -euo pipefail
cd "$(dirname "$0")/.."
quick=false
[[ "${1:-}" == "--quick" ]] && quick=true

# Each step says when it starts, so that a slow run shows where its time went.
step() { echo "=== $1 (at ${SECONDS} s)"; }

# Every operating-system call lives in src/platform/; the rest of src/ includes none of the system's headers.
os_headers='filesystem|unistd\.h|fcntl\.h|sys/|signal\.h|csignal|pwd\.h|spawn\.h|dirent\.h|poll\.h|netinet/|arpa/|strings\.h|time\.h|malloc\.h|sched\.h|netdb\.h|windows\.h'
if grep -rnE "^\s*#\s*include\s*<($os_headers)" src --exclude-dir=platform; then
  echo "operating-system headers outside src/platform/ (above)" >&2
  exit 1
fi

# Initialisms are written in capitals in names (JSON, PNG, ID, HTTP...), as in the system's own names
# (IDList, PNGChunk); clang-tidy has no rule for that, so this looks for the mixed forms in identifiers.
# Names of the libraries' own (giflib's, libavif's, Little CMS's, the Windows SDK's) are theirs, as are the
# sources that npm unpacks for the benchmarks.
initialisms='Json|Png|Jpeg|Gif|Http|Url|Uri|Utf|Icc|Exif|Xmp|Iptc|Crc|Sha|Tcp|Rgba|Rgb|Id|Cmyk|Html|Css|Mime|Avif|Apng|Dct|Ssim|Cli|Api|Tiff'
mixed=$(grep -rnoP "\\b(?:[A-Za-z0-9_]+(?:$initialisms)(?![a-z])|(?:$initialisms)(?=[A-Z0-9_]))[A-Za-z0-9_]*" \
  src tools tests bench fuzz --include='*.cpp' --include='*.h' --exclude-dir=node_modules |
  grep -vP ':([DE]Gif\w+|Gif(ByteType|ColorType|ErrorString|FileType|ImageDesc|PixelType|RecordType|MakeMapObject|FreeMapObject)|avifImageSetMetadataExif|GUID_\w+|GetCurrentProcessId|InitializeFromExifColorSpace|cmsSig\w+)$' || true)
if [[ -n "$mixed" ]]; then
  echo "$mixed" >&2
  echo "initialisms in mixed case in the names above: write them in capitals" >&2
  exit 1
fi

# Layout is kept by the formatter (.clang-format): a file it would change fails the run.
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror

jobs=$(nproc)
if $quick; then
  [[ -f build/release/build.ninja ]] ||
    cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_WERROR=ON -DZORV_BENCH=ON >/dev/null
  cmake --build build/release -j "$jobs"
  (cd build/release && ctest -L unit -j "$jobs" --output-on-failure --progress)
  echo "=== unit tests passed in ${SECONDS} s"
  exit 0
fi

step "installing what the tests need"
scripts/install-deps.sh --test

step "configuring and checking names"
# The benchmarks are built too, so that they keep compiling and their names are checked with the rest.
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_WERROR=ON -DZORV_BENCH=ON >/dev/null

# Names follow the house style (.clang-tidy); its findings are printed and fail the run.
if ! run-clang-tidy -p build/release -j "$jobs" -quiet "$PWD/(src|tests|bench|tools)/" >build/clang-tidy.log 2>&1; then
  grep -E -A3 '(error|warning):' build/clang-tidy.log >&2 || cat build/clang-tidy.log >&2
  echo "clang-tidy found names outside the house style (above)" >&2
  exit 1
fi
step "release build and its tests"
cmake --build build/release -j "$jobs"
(cd build/release && ctest --output-on-failure -j "$jobs")

step "Debian package, installed and removed"
scripts/test-deb.sh build/release

step "front end: lint and browser tests"
# The front end in headless Chromium against the built binary: fake compressors, then one session with
# the real ones. A failing test leaves a screenshot in build/ui-artifacts/.
(cd tests/ui && npm ci --no-audit --no-fund --loglevel=error)
# ESLint over the front end and these tests (tests/ui/eslint.config.js): rules that catch faults, no layout.
(cd tests/ui && npm run lint --silent)
tools/build-toolfolder.sh build/tools build/release >/dev/null
(cd tests/ui && ZORV_BINARY="$PWD/../../build/release/src/zorv" ZORV_TOOLS="$PWD/../../build/tools" npm test --silent)

step "Windows build under Wine"
# The Windows build: its unit tests under Wine, then zorv.exe under Wine driven from this build.
scripts/test-windows.sh build/release

step "sanitizer build and its tests"
# The sanitizer build uses Clang, whose -Wthread-safety checks the lock annotations (base/mutex.h).
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DZORV_WERROR=ON -DZORV_SANITIZE=ON \
  >/dev/null
cmake --build build/asan -j "$jobs"
(cd build/asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --output-on-failure -j "$jobs" -E '^(E2E|RealTools)')

step "ThreadSanitizer build and its tests"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_WERROR=ON -DZORV_TSAN=ON >/dev/null
cmake --build build/tsan -j "$jobs" --target test_store test_task test_web test_http
for program in test_store test_task test_web test_http; do
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" "build/tsan/tests/$program" --gtest_brief=1
done
echo "=== all tests passed in ${SECONDS} s"
