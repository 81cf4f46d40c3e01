#!/usr/bin/env bash
# Writes small seed images of every decoder path into the folder given; it made fuzz/corpus/thumbnail_fuzzer:
#   fuzz/make_seeds.sh fuzz/corpus/thumbnail_fuzzer
set -euo pipefail
out=${1:?seed folder}
mkdir -p "$out"
picture=(-seed 1 -size 48x32 plasma:fractal)
wide=(-seed 2 -size 420x12 plasma:fractal)
convert "${picture[@]}" -quality 80 "$out/baseline.jpg"
convert "${picture[@]}" -interlace JPEG "$out/progressive.jpg"
convert "${picture[@]}" -colorspace Gray "$out/grey.jpg"
convert "${picture[@]}" -colorspace CMYK "$out/cmyk.jpg"
convert "${wide[@]}" -sampling-factor 2x2 "$out/wide.jpg"
# A portrait shot as phones store it: on its side, an APP1 segment after the start marker recording EXIF
# orientation 6 in big-endian TIFF (header, one IFD entry 0x0112 SHORT 6, no next IFD).
exif='\xff\xe1\x00\x22Exif\x00\x00MM\x00\x2a\x00\x00\x00\x08\x00\x01\x01\x12\x00\x03\x00\x00\x00\x01\x00\x06'
exif+='\x00\x00\x00\x00\x00\x00'
{ head -c 2 "$out/baseline.jpg"; printf "$exif"; tail -c +3 "$out/baseline.jpg"; } >"$out/exif-rotated.jpg"
convert "${picture[@]}" PNG24:"$out/rgb.png"
convert "${picture[@]}" -depth 16 PNG48:"$out/rgb16.png"
convert "${picture[@]}" -interlace PNG PNG24:"$out/interlaced.png"
convert "${picture[@]}" -alpha set -channel A -fx 'i/w' +channel PNG32:"$out/alpha.png"
convert "${picture[@]}" -transparent-color black -fuzz 30% -transparent black PNG8:"$out/palette-trns.png"
convert "${picture[@]}" -colorspace Gray -depth 2 "$out/grey2.png"
convert "${wide[@]}" PNG24:"$out/wide.png"
convert "${picture[@]}" \( -clone 0 -roll +5+3 \) -loop 0 "$out/anim.gif"
convert "${picture[@]}" -interlace GIF -fuzz 20% -transparent white "$out/interlaced.gif"
convert "${wide[@]}" -repage 430x20+5+4 "$out/framed.gif"
