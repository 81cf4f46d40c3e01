#!/usr/bin/env bash
# Cross-builds, for 64-bit Windows with MinGW-w64, the Debian programs of the tool folder and the libraries
# the project's own tools use, from Debian's source packages at the versions installed here (the ones the
# Linux tool folder runs): libpng, libjpeg-turbo, giflib, libwebp, libimagequant, pngquant, advancecomp and
# gifsicle, on zlib from Debian's MinGW package. Only the programs and libraries are built: no
# documentation, no tests. Everything links statically.
#   tools/windows/build-debian-tools.sh OUT
# leaves the libraries and headers in OUT/prefix, the programs in OUT/bin, each package's copyright file
# and the common licences they name in OUT/licences, and OUT/SOURCES.txt, the source packages and versions. A package is built again only when
# its version or this script changed (a stamp per package in OUT/stamps). ZORV_JOBS caps the jobs.
set -euo pipefail

(($# == 1)) || { echo "usage: $0 OUT" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
mkdir -p "$1"
out=$(cd "$1" && pwd)
prefix=$out/prefix
jobs=${ZORV_JOBS:-$(nproc)}
mkdir -p "$prefix/lib" "$prefix/include" "$out/bin" "$out/licences" "$out/stamps" "$out/build" "$out/src"

host=x86_64-w64-mingw32
export CC=$host-gcc-posix CXX=$host-g++-posix AR=$host-ar RANLIB=$host-ranlib
# Debian's optimisation level; its hardening flags are left out (MinGW has no counterpart for most).
export CFLAGS=-O2 CXXFLAGS=-O2
recipe=$(sha256sum "$0" | cut -c1-16)

# The programs that take paths as the C runtime's narrow strings read them in UTF-8 thanks to the manifest
# zorv.exe has too (UTF-8 code page, long paths): linked into each of them as a resource.
manifest=$out/build/manifest.o
echo "1 24 \"$root/packaging/windows/zorv.manifest\"" >"$out/build/manifest.rc"
$host-windres "$out/build/manifest.rc" -O coff -o "$manifest"

# Programs go to OUT/bin stripped, as Debian ships them.
install_programs() {
  local program
  for program in "$@"; do
    $host-strip -o "$out/bin/$(basename "$program")" "$program"
  done
}

# CMake projects find the libraries built here by their cache variables, and the cross root's zlib.
cmake_build() {
  local source=$1 build=$2
  shift 2
  cmake -S "$source" -B "$build" -G Ninja --no-warn-unused-cli -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64.cmake" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=None -DCMAKE_C_FLAGS="$CFLAGS" -DZLIB_USE_STATIC_LIBS=ON \
    -DCMAKE_EXE_LINKER_FLAGS="-static $manifest" \
    -DPNG_LIBRARY="$prefix/lib/libpng16.a" -DPNG_PNG_INCLUDE_DIR="$prefix/include" \
    -DJPEG_LIBRARY="$prefix/lib/libjpeg.a" -DJPEG_INCLUDE_DIR="$prefix/include" \
    -DGIF_LIBRARY="$prefix/lib/libgif.a" -DGIF_INCLUDE_DIR="$prefix/include" "$@"
}

build_libpng1_6() {
  cmake_build "$1" "$2" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_EXECUTABLES=OFF -DPNG_TESTS=OFF
  cmake --build "$2" -j "$jobs" --target png_static
  cp "$2/libpng16.a" "$prefix/lib/"
  cp "$1/png.h" "$1/pngconf.h" "$2/pnglibconf.h" "$prefix/include/"
}

build_libjpeg_turbo() {
  cmake_build "$1" "$2" -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=1 \
    -DCMAKE_ASM_NASM_COMPILER=nasm
  cmake --build "$2" -j "$jobs" --target jpeg-static cjpeg-static
  cp "$2/libjpeg.a" "$prefix/lib/"
  cp "$1/jpeglib.h" "$1/jerror.h" "$1/jmorecfg.h" "$2/jconfig.h" "$prefix/include/"
  cp "$2/cjpeg-static.exe" "$2/cjpeg.exe"
  install_programs "$2/cjpeg.exe"
}

build_giflib() {
  make -C "$1" -j "$jobs" CC="$CC" AR="$AR" OFLAGS="$CFLAGS" libgif.a
  cp "$1/libgif.a" "$prefix/lib/"
  cp "$1/gif_lib.h" "$prefix/include/"
}

# Without the imaging component, which cwebp would otherwise read its input with: the same libpng and
# libjpeg readers as on Linux, so that the same input makes the same WebP.
build_libwebp() {
  cmake_build "$1" "$2" -DHAVE_WINCODEC_H=0 -DWEBP_BUILD_CWEBP=ON -DWEBP_BUILD_GIF2WEBP=ON \
    -DWEBP_BUILD_DWEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF -DWEBP_BUILD_WEBPINFO=OFF \
    -DWEBP_BUILD_WEBPMUX=OFF -DWEBP_BUILD_EXTRAS=OFF -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_UNICODE=ON
  cmake --build "$2" -j "$jobs" --target cwebp gif2webp
  install_programs "$2/cwebp.exe" "$2/gif2webp.exe"
  # The encoder and the muxer, for the tool folder's cwebp.
  cp "$2/libwebp.a" "$2/libwebpmux.a" "$prefix/lib/"
  mkdir -p "$prefix/include/webp"
  cp "$1"/src/webp/{encode,mux,mux_types,types}.h "$prefix/include/webp/"
}

# As Debian configures it: OpenMP, SSE.
build_libimagequant() {
  (cd "$1" && ./configure --with-openmp --enable-sse CC="$CC" >/dev/null)
  make -C "$1" -j "$jobs" AR="$AR" static
  cp "$1/libimagequant.a" "$prefix/lib/"
  cp "$1/libimagequant.h" "$prefix/include/"
}

# Debian builds pngquant with its Makefile and these flags, on the separate libimagequant.
build_pngquant() {
  echo "BIN = pngquant" >"$1/config.mk"
  make -C "$1" -j "$jobs" CC="$CC" CFLAGS="-DNDEBUG -std=c99 $CFLAGS -DUSE_SSE=1 -msse -I$prefix/include" \
    LDFLAGS="-static -fopenmp $manifest -L$prefix/lib -limagequant -lpng16 -lz -lm" pngquant
  install_programs "$1/pngquant.exe"
}

# The AV1 encoder alone, with its assembly (nasm): avifenc decodes nothing.
build_aom() {
  cmake_build "$1" "$2" -DENABLE_DOCS=0 -DENABLE_EXAMPLES=0 -DENABLE_TESTS=0 -DENABLE_TOOLS=0 -DENABLE_TESTDATA=0 \
    -DCONFIG_AV1_DECODER=0 -DENABLE_NASM=1 -DCMAKE_ASM_NASM_COMPILER=nasm -DGIT_EXECUTABLE=/nonexistent \
    -DCMAKE_CROSSCOMPILING_EMULATOR=
  cmake --build "$2" -j "$jobs" --target aom
  cp "$2/libaom.a" "$prefix/lib/"
  mkdir -p "$prefix/include/aom"
  cp "$1"/aom/*.h "$prefix/include/aom/"
}

# avifenc on aom's encoder, with the same libpng and libjpeg; the library too, for the tool folder's avifenc.
build_libavif() {
  cmake_build "$1" "$2" -DBUILD_SHARED_LIBS=OFF -DAVIF_CODEC_AOM=ON -DAVIF_CODEC_AOM_DECODE=OFF \
    -DAVIF_BUILD_APPS=ON -DAVIF_ENABLE_WERROR=OFF -DAOM_LIBRARY="$prefix/lib/libaom.a" \
    -DAOM_INCLUDE_DIR="$prefix/include" -DCMAKE_DISABLE_FIND_PACKAGE_libyuv=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_libsharpyuv=ON
  cmake --build "$2" -j "$jobs" --target avif avifenc
  cp "$2/libavif.a" "$prefix/lib/"
  mkdir -p "$prefix/include/avif"
  cp "$1/include/avif/avif.h" "$prefix/include/avif/"
  install_programs "$2/avifenc.exe"
}

autotools_build() {
  local source=$1 build=$2
  shift 2
  (cd "$source" && autoreconf -fi >/dev/null 2>&1)
  mkdir -p "$build"
  (cd "$build" && "$source/configure" --host=$host LDFLAGS="-static" LIBS="$manifest" "$@" >/dev/null)
}

build_advancecomp() {
  autotools_build "$1" "$2"
  make -C "$2" -j "$jobs" advpng.exe advdef.exe
  install_programs "$2/advpng.exe" "$2/advdef.exe"
}

build_gifsicle() {
  autotools_build "$1" "$2" --disable-gifview --disable-gifdiff
  make -C "$2/src" -j "$jobs" gifsicle.exe
  install_programs "$2/src/gifsicle.exe"
}

# In build order: libwebp needs libpng, libjpeg-turbo and giflib; pngquant needs libimagequant; libavif needs
# aom, libpng and libjpeg-turbo.
sources=(libpng1.6 libjpeg-turbo giflib libwebp libimagequant pngquant advancecomp gifsicle aom libavif)
listing=$(mktemp)
trap 'rm -f "$listing"' EXIT
while read -r source version folder; do
  stamp=$out/stamps/$source
  echo "$source $version" >>"$listing"
  cp "$folder/debian/copyright" "$out/licences/$source.txt"
  [[ -f $stamp && $(cat "$stamp") == "$version $recipe" ]] && continue
  echo "building $source $version for Windows"
  rm -rf "$out/build/$source"
  # An autotools build writes into its source folder: a fresh copy each time.
  cp -a "$folder" "$out/build/$source-source"
  # Quiet unless it fails; then the end of its log says why.
  if ! "build_${source//[-.]/_}" "$out/build/$source-source" "$out/build/$source" >"$out/build/$source.log" 2>&1; then
    tail -n 30 "$out/build/$source.log" >&2
    echo "$0: building $source failed; its log: $out/build/$source.log" >&2
    exit 1
  fi
  rm -rf "$out/build/$source-source"
  echo "$version $recipe" >"$stamp"
done < <("$here/debian-source.sh" fetch "$out/src" "${sources[@]}")

zlib=$(dpkg-query -W -f='${source:Package} ${source:Version}' libz-mingw-w64-dev)
cp /usr/share/doc/libz-mingw-w64-dev/copyright "$out/licences/${zlib%% *}.txt"
# The copyright files name the common licences by their place on a Debian system; their texts go along.
for licence in $(grep -ho '/usr/share/common-licenses/[A-Za-z0-9.-]*[A-Za-z0-9]' "$out/licences/"*.txt | sort -u); do
  cp "$licence" "$out/licences/$(basename "$licence").txt"
done
{
  echo "The programs in tools\ were built from these Debian source packages (apt-get source NAME=VERSION):"
  echo
  echo "$zlib"
  cat "$listing"
} >"$out/SOURCES.txt"
