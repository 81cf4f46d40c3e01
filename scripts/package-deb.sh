#!/usr/bin/env bash
# Makes dist/zorv_VERSION_ARCH.deb from a release build of this checkout: BUILD, else build/release (the
# build that scripts/test.sh tests), configured with warnings as errors when it does not exist yet. The
# files are the build's install under /usr (packaging/linux/CMakeLists.txt), stripped; Depends is what
# dpkg-shlibdeps finds for the programs and the packages of the Debian programs that the tool folder runs.
#   scripts/package-deb.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022

build=${1:-build/release}
[[ -f $build/build.ninja ]] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZORV_WERROR=ON >/dev/null
cmake --build "$build" --target zorv cjpeg-mod cwebp-adapter gif2webp-adapter avif-adapter zorv-man-page >/dev/null

# Staged where dpkg-shlibdeps looks for a package's files, beside a debian/control that names the package.
work=$PWD/$build/deb
stage=$work/debian/zorv
rm -rf "$work"
mkdir -p "$stage/DEBIAN"
printf 'Source: zorv\n\nPackage: zorv\nArchitecture: any\n' >"$work/debian/control"
DESTDIR=$stage cmake --install "$build" --prefix /usr --strip >/dev/null

control=$build/packaging/linux/control
field() { sed -n "s/^$1: //p" "$control"; }
version=$(field Version)
maintainer=$(field Maintainer)
arch=$(dpkg --print-architecture)
# The changelog's date and the files' times are the commit's, so that the same commit makes the same package.
export SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}

doc=$stage/usr/share/doc/zorv
install -d "$doc"
install -m 0644 packaging/linux/copyright "$doc/copyright"
install -D -m 0644 packaging/linux/lintian-overrides "$stage/usr/share/lintian/overrides/zorv"
commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
printf 'zorv (%s) unstable; urgency=medium\n\n  * Built from commit %s.\n\n -- %s  %s\n' "$version" "$commit" \
  "$maintainer" "$(date -R -u -d "@$SOURCE_DATE_EPOCH")" | gzip -9n >"$doc/changelog.gz"
gzip -9n "$stage/usr/share/man/man1/zorv.1"

mapfile -t programs < <(find "$stage" -type f -perm -u+x)
libraries=$(cd "$work" && dpkg-shlibdeps -O "${programs[@]}" | sed -n 's/^shlibs:Depends=//p')
debian_programs=$(tools/build-toolfolder.sh --debian-programs)
tools=()
for program in $debian_programs; do
  owner=$(dpkg -S "$program" 2>/dev/null) || { echo "$0: $program belongs to no Debian package" >&2; exit 1; }
  tools+=("${owner%%:*}")
done
depends="$libraries, $(printf '%s\n' "${tools[@]}" | sort -u | paste -sd, | sed 's/,/, /g')"

sed "/^Version:/a Architecture: $arch\\nInstalled-Size: $(du -sk "$stage/usr" | cut -f1)\\nDepends: $depends" \
  "$control" >"$stage/DEBIAN/control"
(cd "$stage" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$stage/DEBIAN/md5sums"

mkdir -p dist
package=dist/zorv_${version}_$arch.deb
dpkg-deb --root-owner-group -Zxz --build "$stage" "$package" >/dev/null
echo "$package"
