#!/usr/bin/env bash
# Builds the folder of compressors that zorv's -binDir names, from Debian's programs: links where the
# Debian command line already matches what the server passes, the cjpeg-mod adapter of this folder
# otherwise. Safe to run again; it replaces the entries it owns and leaves anything else alone.
#   tools/build-toolfolder.sh DEST
set -euo pipefail

(($# == 1)) || { echo "usage: $0 DEST" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
dest=$1

need() {
  command -v "$1" || { echo "$0: $1 is missing; run scripts/install-deps.sh" >&2; exit 1; }
}

mkdir -p "$dest"
ln -sfn "$(need pngquant)" "$dest/pngquant-mod"
for tool in advpng advdef gifsicle cwebp gif2webp; do
  ln -sfn "$(need "$tool")" "$dest/$tool"
done
need djpeg >/dev/null
need cjpeg >/dev/null
ln -sfn "$here/cjpeg-mod" "$dest/cjpeg-mod"
