#!/usr/bin/env bash
# Builds the folder of compressors that zorv's -binDir names: links to Debian's programs where their command
# line already matches what the server passes, and to this project's own programs otherwise: cjpeg-mod, the
# cwebp and gif2webp that keep metadata, and the avifenc that reads zorv's inputs for Debian's avifenc. Safe to run again; it replaces the entries it owns and leaves
# anything else alone.
#   tools/build-toolfolder.sh DEST [BUILD]
#   tools/build-toolfolder.sh --installed DEST
#   tools/build-toolfolder.sh --debian-programs
# BUILD is a build folder of this checkout in which the programs were built (scripts/run.sh and
# scripts/test.sh pass theirs); without it they are built here, in build/toolfolder. --installed makes the
# folder of an installed zorv, whose programs lie in DEST's parent folder (linked relatively, so that the
# folder works wherever that tree is unpacked). --debian-programs prints the path of every Debian program
# that the folder's entries run, one a line, for the package's dependencies.
set -euo pipefail

usage="usage: $0 DEST [BUILD] | --installed DEST | --debian-programs"
root=$(cd "$(dirname "$0")/.." && pwd)
# The names zorv runs, and the Debian program behind each that is a link.
declare -A debian_links=([pngquant-mod]=pngquant [advpng]=advpng [advdef]=advdef [gifsicle]=gifsicle)
# The names zorv runs, and the project's program behind each; these hand over to Debian's programs below.
declare -A own_links=([cjpeg-mod]=cjpeg-mod [cwebp]=cwebp-adapter [gif2webp]=gif2webp-adapter [avifenc]=avif-adapter)
handed_over=(cjpeg cwebp gif2webp avifenc)

need() {
  command -v "$1" || { echo "$0: $1 is missing; run scripts/install-deps.sh" >&2; exit 1; }
}

if [[ ${1:-} == --debian-programs ]]; then
  (($# == 1)) || { echo "$usage" >&2; exit 2; }
  for program in "${debian_links[@]}" "${handed_over[@]}"; do need "$program"; done
  exit 0
fi

# own_program NAME: what the folder's link to the project's program NAME points to.
if [[ ${1:-} == --installed ]]; then
  (($# == 2)) || { echo "$usage" >&2; exit 2; }
  dest=$2
  own_program() {
    [[ -x $dest/../$1 ]] || { echo "$0: $dest/../$1 is missing; install it first" >&2; exit 1; }
    echo "../$1"
  }
else
  (($# == 1 || $# == 2)) || { echo "$usage" >&2; exit 2; }
  dest=$1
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
      cmake --build "$build" --target "${own_links[@]}" >/dev/null
    ) 9>"$build/.lock"
  fi
  # A program's path in the build: tools/cjpeg_mod/cjpeg-mod and so on.
  own_program() {
    local program=$build/tools/${1//-/_}/$1
    [[ -x $program ]] || { echo "$0: $program is missing; build the target $1 in $build" >&2; exit 1; }
    echo "$program"
  }
fi

mkdir -p "$dest"
for name in "${!debian_links[@]}"; do
  target=$(need "${debian_links[$name]}")
  ln -sfn "$target" "$dest/$name"
done
for program in "${handed_over[@]}"; do need "$program" >/dev/null; done
for name in "${!own_links[@]}"; do
  target=$(own_program "${own_links[$name]}")
  ln -sfn "$target" "$dest/$name"
done
