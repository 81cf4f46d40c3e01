#!/usr/bin/env bash
# Builds the folder of compressors that zorv's -binDir names: links to Debian's programs where their command
# line already matches what the server passes, and to this project's own programs otherwise: cjpeg-mod, and
# the cwebp and gif2webp that keep metadata. Safe to run again; it replaces the entries it owns and leaves
# anything else alone.
#   tools/build-toolfolder.sh DEST [BUILD]
# BUILD is a build folder of this checkout in which the programs were built (scripts/run.sh and
# scripts/test.sh pass theirs); without it they are built here, in build/toolfolder.
set -euo pipefail

(($# == 1 || $# == 2)) || { echo "usage: $0 DEST [BUILD]" >&2; exit 2; }
root=$(cd "$(dirname "$0")/.." && pwd)
dest=$1
programs=(cjpeg-mod cwebp-adapter gif2webp-adapter)

need() {
  command -v "$1" || { echo "$0: $1 is missing; run scripts/install-deps.sh" >&2; exit 1; }
}

if (($# == 2)); then
  build=$(cd "$2" && pwd)
else
  build=$root/build/toolfolder
  mkdir -p "$build"
  # Tests may build folders at the same time; one build at a time.
  (
    flock 9
    [[ -f $build/build.ninja ]] ||
      cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZORV_TESTS=OFF >/dev/null
    cmake --build "$build" --target "${programs[@]}" >/dev/null
  ) 9>"$build/.lock"
fi
# A program's path in the build: tools/cjpeg_mod/cjpeg-mod and so on.
built() {
  local program=$build/tools/${1//-/_}/$1
  [[ -x $program ]] || { echo "$0: $program is missing; build the target $1 in $build" >&2; exit 1; }
  echo "$program"
}

mkdir -p "$dest"
ln -sfn "$(need pngquant)" "$dest/pngquant-mod"
for tool in advpng advdef gifsicle; do
  ln -sfn "$(need "$tool")" "$dest/$tool"
done
# The project's programs hand over to these.
need cjpeg >/dev/null
need cwebp >/dev/null
need gif2webp >/dev/null
ln -sfn "$(built cjpeg-mod)" "$dest/cjpeg-mod"
ln -sfn "$(built cwebp-adapter)" "$dest/cwebp"
ln -sfn "$(built gif2webp-adapter)" "$dest/gif2webp"
