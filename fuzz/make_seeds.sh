#!/usr/bin/env bash
# Writes small seed images of every decoder path into the folder given, and those of the shape reader into
# a second one; it made fuzz/corpus/thumbnail_fuzzer and fuzz/corpus/image_fuzzer:
#   fuzz/make_seeds.sh fuzz/corpus/thumbnail_fuzzer fuzz/corpus/image_fuzzer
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

# With a second folder, the shape reader's seeds there too: the same files, WebP and AVIF, still and
# animated, and an animated PNG, whose chunks ImageMagick cannot write (built here from two frames:
# acTL, then fcTL and IDAT for the first, fcTL and fdAT for the second).
shapes=${2:-}
[[ -n $shapes ]] || exit 0
mkdir -p "$shapes"
cp "$out"/* "$shapes"/
convert "${picture[@]}" PNG32:"$shapes/frame.png"
cwebp -quiet "$shapes/frame.png" -o "$shapes/lossy.webp"
cwebp -quiet -lossless "$shapes/frame.png" -o "$shapes/lossless.webp"
gif2webp -quiet "$out/anim.gif" -o "$shapes/anim.webp"
avifenc -s 10 "$shapes/frame.png" "$shapes/still.avif" >/dev/null
avifenc -s 10 "$out/rgb.png" "$out/rgb.png" "$shapes/sequence.avif" >/dev/null
python3 - "$shapes/frame.png" "$shapes/anim.png" <<'PY'
import struct, sys, zlib
png = open(sys.argv[1], "rb").read()
chunks, at = [], 8
while at < len(png):
    (length,) = struct.unpack(">I", png[at:at + 4])
    chunks.append((png[at + 4:at + 8], png[at + 8:at + 8 + length]))
    at += 12 + length
def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
ihdr = chunks[0][1]
idat = b"".join(data for kind, data in chunks if kind == b"IDAT")
control = lambda seq: struct.pack(">I", seq) + ihdr[:8] + struct.pack(">IIHHBB", 0, 0, 1, 10, 0, 0)
out = png[:8] + chunk(b"IHDR", ihdr) + chunk(b"acTL", struct.pack(">II", 2, 0))
out += chunk(b"fcTL", control(0)) + chunk(b"IDAT", idat)
out += chunk(b"fcTL", control(1)) + chunk(b"fdAT", struct.pack(">I", 2) + idat) + chunk(b"IEND", b"")
open(sys.argv[2], "wb").write(out)
PY
rm "$shapes/frame.png"
