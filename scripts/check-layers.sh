#!/usr/bin/env bash
# Fails when a source of the stub includes a header of a layer above its own. The layers, from the
# top:
#   startup -> wizard -> extract -> base -> cabinet, format, resources
# A file may include the headers of its own folder and of the folders below it. The three folders at
# the bottom are independent of each other: none of them includes a header of another folder of the
# tree. Headers are included by their bare names, so a name must not stand in two folders. And no
# two units of the stub's own layers (startup to base) need each other: a unit is a .cpp with its .h,
# and a loop of includes between units (a.cpp including b.h while b.cpp includes a.h) fails too. (The
# codecs below include the decompressor interface that dispatches to them, a loop by design.)
#   check-layers.sh [SRC]     SRC: the source folder (default: src beside this script's folder)
# Prints a line per offending include; exit code 1 when there is one, 0 when there is none.
set -euo pipefail
src=${1:-$(cd "$(dirname "$0")/.." && pwd)/src}
[ -d "$src" ] || { echo "check-layers: no folder $src" >&2; exit 2; }

declare -A rank=([startup]=4 [wizard]=3 [extract]=2 [base]=1 [cabinet]=0 [format]=0 [resources]=0)
fail=0
edges=""

# The folder below src/ of each header, by its bare name.
declare -A home
while IFS= read -r header; do
  rel=${header#"$src"/}
  folder=${rel%%/*}
  name=${header##*/}
  if [ -n "${home[$name]:-}" ] && [ "${home[$name]}" != "$folder" ]; then
    echo "$rel: header name also stands in ${home[$name]}/"; fail=1
  fi
  home[$name]=$folder
done < <(find "$src" -mindepth 2 -name '*.h' | sort)

while IFS= read -r file; do
  rel=${file#"$src"/}
  folder=${rel%%/*}
  if [ -z "${rank[$folder]+set}" ]; then
    echo "$rel: folder $folder/ has no place among the layers (scripts/check-layers.sh)"; fail=1
    continue
  fi
  while IFS=: read -r line included; do
    target=${home[${included##*/}]:-}
    [ -n "$target" ] || continue
    unit=${rel##*/} used=${included##*/}
    [ "${unit%.*}" = "${used%.*}" ] || [ "${rank[$target]}" = 0 ] || edges+="$folder/${unit%.*} $target/${used%.*}"$'\n'
    [ "$target" != "$folder" ] || continue
    if [ "${rank[$target]}" -ge "${rank[$folder]}" ]; then
      echo "$rel:$line: includes $included from $target/, which is not below $folder/"; fail=1
    fi
  done < <(grep -n -E '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
           sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
done < <(find "$src" -mindepth 2 -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.rc' \) | sort)

loops=$(printf '%s' "$edges" | tsort 2>&1 >/dev/null | sed -n 's/^tsort: //p' | grep -v 'input contains a loop') || true
if [ -n "$loops" ]; then
  echo "units that include each other:" $loops; fail=1
fi

[ "$fail" = 0 ] && echo "layers: every include points down"
exit "$fail"
