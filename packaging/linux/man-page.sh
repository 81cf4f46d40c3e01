#!/usr/bin/env bash
# Writes zorv's manual page: the page text of TEMPLATE (man(7) markup) with its synopsis, the server's
# options and one part per subcommand made from the usage that the built ZORV prints for -h, so that the
# page names exactly the options the program takes, in the program's own words.
#   packaging/linux/man-page.sh ZORV TEMPLATE VERSION OUTPUT
set -euo pipefail

(($# == 4)) || { echo "usage: $0 ZORV TEMPLATE VERSION OUTPUT" >&2; exit 2; }
zorv=$1 template=$2 version=$3 output=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The usage of `zorv ARGS... -h`, which goes to standard error with exit status 2.
usage() {
  local status=0
  "$zorv" "$@" -h 2>"$work/usage" >/dev/null || status=$?
  if ((status != 2)) || ! grep -q '^Usage' "$work/usage"; then
    echo "$0: '$zorv $* -h' gave no usage (exit status $status)" >&2
    exit 1
  fi
  cat "$work/usage"
}

# Turns a usage text into man(7) markup. The usage has the shape that cfg::FlagSet::Usage writes:
#   Usage: zorv NAME [options] ARGS      (a subcommand's synopsis)
#     Summary text...                    (its summary)
#   Usage of PROGRAM:                    (the options follow)
#     -name type
#       <tab>what it does (default x)
#   Subcommands (...):                   (the server's list of subcommands, not rendered)
# what=options renders the server's options; what=names lists the subcommands; what=synopsis the
# subcommand's synopsis line; what=command renders a subcommand, naming the options it shares with the
# server (whose usage comes first) instead of repeating them.
render() {
  awk -v what="$1" '
    function escaped(text) {
      gsub(/\\/, "\\e", text)
      if (text ~ /^[.'\'']/) text = "\\&" text
      return text
    }
    function option(line, parts) {
      split(substr(line, 3), parts, " ")
      return "\\fB\\" parts[1] "\\fR" (parts[2] == "" ? "" : " \\fI" parts[2] "\\fR")
    }
    function flush() {
      if (name == "" || (what != "options" && what != "command")) { name = ""; return }
      if (what == "command" && shared[name] == usage) {
        also[++alsoCount] = "\\fB\\" name "\\fR"
      } else {
        print ".TP"; print tag; print escaped(usage)
      }
      name = ""
    }
    what == "command" && FNR == NR {
      if ($0 ~ /^Subcommands/) serverDone = 1
      if (serverDone) next
      if ($0 ~ /^  -/) { split(substr($0, 3), parts, " "); serverName = parts[1] }
      else if ($0 ~ /^    \t/) shared[serverName] = substr($0, 6)
      next
    }
    /^Subcommands/ { flush(); subcommands = 1; next }
    subcommands { if (what == "names" && $0 ~ /^  [a-z]+$/) print substr($0, 3); next }
    /^Usage: / {
      synopsis = substr($0, 8)
      if (what == "synopsis") {
        split(synopsis, words, " ")
        rest = substr(synopsis, length(words[1] " " words[2]) + 2)
        gsub(/[A-Za-z]+/, "\\fI&\\fR", rest)
        print ".B " words[1] " " words[2]; print rest; print ".br"
      }
      if (what == "command") print ".SS \"" synopsis "\""
      next
    }
    /^Usage of / { options = 1; next }
    !options && /^  / { if (what == "command") print escaped(substr($0, 3)); next }
    /^  -/ { flush(); name = substr($0, 3); sub(/ .*/, "", name); tag = option($0); next }
    /^    \t/ { usage = substr($0, 6); next }
    END {
      flush()
      if (what != "command" || alsoCount == 0) exit
      names = also[1]
      for (i = 2; i <= alsoCount; i++) names = names (i == alsoCount ? " and " : ", ") also[i]
      print ".PP"; print "It takes " names " as the server does."
    }
  ' "${@:2}"
}

usage >"$work/server"
render names "$work/server" >"$work/names"
mapfile -t subcommands <"$work/names"
((${#subcommands[@]})) || { echo "$0: '$zorv -h' names no subcommands" >&2; exit 1; }

render options "$work/server" >"$work/options"
: >"$work/synopsis" >"$work/commands"
for subcommand in "${subcommands[@]}"; do
  usage "$subcommand" >"$work/$subcommand"
  render synopsis "$work/$subcommand" >>"$work/synopsis"
  render command "$work/server" "$work/$subcommand" >>"$work/commands"
done

sed -e "s/@VERSION@/$version/g" \
  -e "/^@SYNOPSIS@$/{r $work/synopsis" -e 'd}' \
  -e "/^@OPTIONS@$/{r $work/options" -e 'd}' \
  -e "/^@COMMANDS@$/{r $work/commands" -e 'd}' \
  "$template" >"$output.new"
mv "$output.new" "$output"
