#!/usr/bin/env bash
# The Debian package, tested as installed. scripts/package-deb.sh makes it from BUILD (build/release
# unless given); lintian and desktop-file-validate find no error in it; dpkg installs it into a throw-away
# root whose package database is this machine's, so that its Depends must hold here, where their
# programs are. From that root, with a home of its own and no -binDir:
#   - zorv compress compresses a folder of real images in place and as WebP into another folder,
#   - zorv -h prints the usage,
#   - the menu entry's command starts the server and opens its page, and run again while that server
#     runs opens the same page and ends,
#   - man -l shows the manual page without a warning.
# Then dpkg removes the package, purging it, and the user's cache folder must be as the runs left it.
#   scripts/test-deb.sh [BUILD]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
package=$(scripts/package-deb.sh "$build")
fail() { echo "$0: $*" >&2; exit 1; }

work=$(mktemp -d)
server=
cleanup() {
  [[ -z $server ]] || kill "$server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# Its warnings are shown; an error fails.
report=$(lintian --fail-on error "$package" 2>&1) || { echo "$report" >&2; fail "lintian found errors in $package"; }
grep -v '^running with root privileges' <<<"$report" | grep . || true

# The root's database is this machine's (its packages and the files they hold) but for any zorv installed
# here, whose files the root does not have.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
awk -v RS= -v ORS='\n\n' '!/^Package: zorv\n/' /var/lib/dpkg/status >"$root/var/lib/dpkg/status"
find /var/lib/dpkg/info -name '*.list' ! -name 'zorv.list' -exec ln -s -t "$root/var/lib/dpkg/info" {} +
as_user=()
(($(id -u) == 0)) || as_user=(--force-not-root)
in_root() { PATH=/usr/sbin:/sbin:$PATH dpkg --root="$root" --log=/dev/null "${as_user[@]}" "$@" >/dev/null; }
in_root --install "$package"

desktop=$root/usr/share/applications/zorv.desktop
desktop-file-validate "$desktop"
# The unit as systemd reads it, naming the root's zorv (systemd is not everywhere, a container's CI
# machine among them).
if command -v systemd-analyze >/dev/null; then
  sed "s|^ExecStart=/usr/bin/zorv$|ExecStart=$root/usr/bin/zorv|" "$root/usr/lib/systemd/user/zorv.service" \
    >"$work/zorv.service"
  verdict=$(systemd-analyze verify --man=no "$work/zorv.service" 2>&1) && [[ -z $verdict ]] ||
    fail "the systemd unit: $verdict"
fi

# Only the root's zorv on the path, a home of the test's own, and an opener that writes down what it got.
export HOME=$work/home
unset XDG_CACHE_HOME ZORV_WORKSPACE
mkdir -p "$work/bin" "$HOME"
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s/opened"\n' "$work" >"$work/bin/xdg-open"
chmod +x "$work/bin/xdg-open"
export PATH=$root/usr/bin:$work/bin:$PATH
[[ $(command -v zorv) == "$root/usr/bin/zorv" ]] || fail "zorv on the path is $(command -v zorv)"

images="$HOME/Holiday photos"
mkdir -p "$images"
plasma=(-seed 5 -size 640x480 plasma:fractal -blur 0x1)
# A drawn picture in the PNG: the quantizer's palette keeps it close (a photo kept in a PNG may come out
# visibly worse, and is then rightly left as it was).
/usr/bin/convert "${plasma[@]}" -colors 200 "$images/beach.png"
/usr/bin/convert "${plasma[@]}" -quality 95 "$images/dunes.jpg"
/usr/bin/convert "${plasma[@]}" -colors 200 "$images/waves.gif"

# compress ARGS... EXPECTED: zorv compress ARGS..., whose totals must begin with EXPECTED.
compress() {
  zorv compress "${@:1:$#-1}" >"$work/compress.out" 2>&1 || true
  [[ $(tail -n 1 "$work/compress.out") == "${*: -1}"* ]] ||
    fail "zorv compress ${*:1:$#-1}: $(cat "$work/compress.out")"
}
# To WebP first: an image compressed in place is left alone afterwards.
mkdir -p "$HOME/web"
compress -format webp_lossy -outputDir "$HOME/web" "$images" "3 images: 3 compressed, 0 not smaller, 0 failed;"
(($(find "$HOME/web" -name '*.webp' | wc -l) == 3)) || fail "zorv compress to WebP left $(ls "$HOME/web")"
compress "$images" "3 images: 3 compressed, 0 not smaller, 0 failed;"

status=0
zorv -h 2>"$work/usage" || status=$?
((status == 2)) && grep -q '^Subcommands' "$work/usage" || fail "zorv -h: exit status $status, $(cat "$work/usage")"

# The menu entry's command as the desktop runs it, with -port 0 added so that the test takes no fixed port.
read -ra command < <(sed -n 's/^Exec=//p' "$desktop")
"${command[@]}" -port 0 >"$work/server.log" &
server=$!
for _ in $(seq 100); do
  [[ -s $work/opened ]] && break
  sleep 0.1
done
page=$(head -n 1 "$work/opened" 2>/dev/null) || fail "the menu entry's server opened no page: $(cat "$work/server.log")"
[[ $page =~ ^http://localhost:([0-9]+)/$ ]] || fail "the menu entry opened $page"
exec 3<>"/dev/tcp/127.0.0.1/${BASH_REMATCH[1]}"
printf 'GET /info HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n' >&3
grep -q '{"ack":true}' <&3 || fail "$page answers no /info"
exec 3<&-
"${command[@]}" -port 0 >"$work/again.log" || fail "the menu entry, again: $(cat "$work/again.log")"
[[ $(sed -n 2p "$work/opened") == "$page" ]] || fail "the menu entry, again, opened $(sed -n 2p "$work/opened")"
kill -TERM "$server"
wait "$server" || fail "the server ended with status $?: $(cat "$work/server.log")"
server=

page_text=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/zorv.1.gz" 2>"$work/man.err")
[[ ! -s $work/man.err ]] || fail "man found faults in the page: $(cat "$work/man.err")"
grep -q 'zorv compress \[options\] PATH' <<<"$page_text" || fail "the manual page has no zorv compress"

cache=$HOME/.cache/zorv
[[ -s $cache/journal ]] || fail "the runs left no journal in $cache"
snapshot() { (cd "$cache" && find . -printf '%p %s %m %T@\n' | sort && find . -type f -exec md5sum {} + | sort); }
before=$(snapshot)
in_root --purge zorv
[[ ! -e $root/usr/bin/zorv && ! -e $root/usr/lib/zorv ]] || fail "removing the package left its files"
[[ $(snapshot) == "$before" ]] || fail "removing the package changed the cache folder $cache"
echo "$package: installed, used and removed"
