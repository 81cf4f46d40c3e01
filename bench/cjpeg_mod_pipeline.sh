#!/usr/bin/env bash
# The tool folder's cjpeg-mod as it was, a pipeline of libjpeg-turbo's djpeg and cjpeg, kept as the
# reference that bench/cjpeg_mod.sh measures the program against.
#   cjpeg_mod_pipeline.sh [-optimize] [-quality Q] [-sample HxV] [-quant-table N] FILE
# Decodes FILE (a JPEG through djpeg; GIF, BMP, PPM and Targa are read by cjpeg itself), encodes it
# again as a progressive JPEG with quantization table N (tools/cjpeg-quant-table-N.txt) scaled by Q,
# keeps an embedded ICC profile, and writes the JPEG to standard output. Other metadata (EXIF,
# comments) is not carried over. Standard error stays empty unless something fails.
set -euo pipefail

usage="usage: cjpeg-mod [-optimize] [-quality Q] [-sample HxV] [-quant-table N] FILE"
tables=$(dirname "$(readlink -f "$0")")/../tools
options=(-progressive)
while (($# > 1)); do
  case $1 in
    -optimize) options+=(-optimize) ;;
    -quality | -sample) options+=("$1" "$2"); shift ;;
    -quant-table)
      table="$tables/cjpeg-quant-table-$2.txt"
      [[ -f $table ]] || { echo "cjpeg-mod: no quantization table $2" >&2; exit 2; }
      options+=(-qtables "$table")
      shift
      ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
  shift
done
(($# == 1)) || { echo "$usage" >&2; exit 2; }
input=$1
[[ $input == -* ]] && input=./$input

magic=$(head -c 2 -- "$input" | od -An -tx1 | tr -d ' \n')
if [[ $magic != ffd8 ]]; then
  exec cjpeg "${options[@]}" "$input"
fi

if grep -qa ICC_PROFILE -- "$input"; then
  profile=$(mktemp)
  trap 'rm -f -- "$profile"' EXIT
  # The profile is all that is wanted here; the smallest scale makes the decode cheap.
  djpeg -scale 1/8 -icc "$profile" "$input" >/dev/null
  options+=(-icc "$profile")
fi
djpeg -pnm "$input" | cjpeg "${options[@]}"
