#!/usr/bin/env bash
# Debian's source packages for the Windows tool folder, through a source list of the project's own in
# build/debian-src: the system's lists are left as they are.
#   tools/windows/debian-source.sh prepare
#     writes the list (the system's Debian entries as deb-src), fetches its index, and, because the mirror
#     keeps the source of each package's newest version only, brings the installed packages built from
#     these sources up to date when the source of the installed version is gone (scripts/install-deps.sh
#     calls it).
#   tools/windows/debian-source.sh fetch DIR SOURCE...
#     unpacks each source package, with Debian's patches applied, at the version installed here, into
#     DIR/SOURCE_VERSION/, and prints "SOURCE VERSION FOLDER" for each.
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$root/build/debian-src

# apt and apt-get on the project's list; the system's own lists are used only to bring packages up to date.
source_apt() {
  APT_CONFIG=$dir/apt.conf "$@"
}

# The package installed here that each source package's version is read from.
declare -A installed_binary=(
  [libpng1.6]=libpng16-16 [libjpeg-turbo]=libjpeg62-turbo [giflib]=libgif7 [libwebp]=libwebp7
  [libimagequant]=libimagequant0 [pngquant]=pngquant [advancecomp]=advancecomp [gifsicle]=gifsicle
  [aom]=libaom3 [libavif]=libavif15
)

sudo_cmd=()
[[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)

installed_version() {
  dpkg-query -W -f='${source:Version}' "${installed_binary[$1]}" 2>/dev/null ||
    { echo "$0: ${installed_binary[$1]} is not installed; run scripts/install-deps.sh" >&2; exit 1; }
}

has_source() {
  # Read whole before the test: grep -q would stop apt-cache with a broken pipe.
  local versions
  versions=$(source_apt apt-cache showsrc --only-source "$1" 2>/dev/null) || return 1
  grep -qx "Version: $2" <<<"$versions"
}

write_list() {
  mkdir -p "$dir/sources.list.d" "$dir/lists/partial" "$dir/cache/archives/partial"
  : >"$dir/sources.list"
  cat >"$dir/apt.conf" <<CONF
Dir::Etc::SourceList "$dir/sources.list";
Dir::Etc::SourceParts "$dir/sources.list.d";
Dir::State::Lists "$dir/lists";
Dir::Cache "$dir/cache";
CONF
  # One-line entries and deb822 stanzas alike: every binary entry of the system's becomes a source entry.
  local file
  for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [[ -f $file ]] && sed -n 's/^deb \(.*\)/deb-src \1/p' "$file" >>"$dir/sources.list"
  done
  for file in /etc/apt/sources.list.d/*.sources; do
    [[ -f $file ]] && sed 's/^Types: *deb *$/Types: deb-src/' "$file" >"$dir/sources.list.d/$(basename "$file")"
  done
}

update_index() {
  source_apt apt-get update -qq -o APT::Sandbox::User="$(id -un)" >/dev/null
}

prepare() {
  write_list
  [[ -n $(find "$dir/lists" -maxdepth 1 -name '*Sources*' -print -quit) ]] || update_index
  local stale=() source version updated=false
  for source in "${!installed_binary[@]}"; do
    version=$(installed_version "$source")
    has_source "$source" "$version" && continue
    # The index may be older than the installed package.
    $updated || { update_index; updated=true; }
    has_source "$source" "$version" && continue
    # Every installed package built from this source, so that they move together.
    mapfile -t -O "${#stale[@]}" stale < <(dpkg-query -W -f='${Package} ${source:Package} ${db:Status-Status}\n' |
      awk -v s="$source" '$2 == s && $3 == "installed" { print $1 }')
  done
  if ((${#stale[@]})); then
    echo "bringing ${stale[*]} up to date: Debian keeps the source of their newest version only" >&2
    "${sudo_cmd[@]}" apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --only-upgrade "${stale[@]}" >/dev/null
  fi
}

fetch() {
  local dest=$1 source version folder
  shift
  [[ -f $dir/apt.conf ]] || { echo "$0: no source list in $dir; run scripts/install-deps.sh" >&2; exit 1; }
  for source in "$@"; do
    version=$(installed_version "$source")
    folder=$dest/${source}_${version//:/%}
    if [[ ! -f $folder/.unpacked ]]; then
      has_source "$source" "$version" || update_index
      has_source "$source" "$version" ||
        { echo "$0: Debian no longer offers $source $version; run scripts/install-deps.sh" >&2; exit 1; }
      rm -rf "$folder"
      mkdir -p "$folder"
      (cd "$folder" && source_apt apt-get source -qq -o APT::Sandbox::User="$(id -un)" "$source=$version" >/dev/null)
      touch "$folder/.unpacked"
    fi
    echo "$source $version $(find "$folder" -mindepth 1 -maxdepth 1 -type d)"
  done
}

case "${1:-}" in
  prepare) prepare ;;
  fetch) (($# >= 3)) || { echo "usage: $0 fetch DIR SOURCE..." >&2; exit 2; }; shift; fetch "$@" ;;
  *) echo "usage: $0 prepare | fetch DIR SOURCE..." >&2; exit 2 ;;
esac
