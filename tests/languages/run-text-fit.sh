#!/usr/bin/env bash
# Measures every text of each language file in its controls under Wine (text_fit.exe), in the
# system locale of the file's code page (Japanese for code page 932), with the dialog font the file
# names or the face Wine falls back to.
#   run-text-fit.sh --exe text_fit.exe --rc zvsfx.rc --template DIR --work DIR LANGUAGE_FILE...
# Exit code: 0 pass, 1 fail, 77 skipped (text_fit.exe not built, or the resources have no templates
# with texts yet).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe="" rc="" template="" work=""
while [ $# -gt 0 ]; do
  case $1 in
    --exe) exe=$2 ;;
    --rc) rc=$2 ;;
    --template) template=$2 ;;
    --work) work=$2 ;;
    --*) echo "run-text-fit: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift 2 || { echo "run-text-fit: $1 needs a value" >&2; exit 2; }
done
[ -f "$exe" ] || { echo "SKIP: '$exe' is not built"; exit 77; }
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
mkdir -p "$work"
[ -n "$(printf '%s\n' "$@" | grep '/en\.ini$')" ] || { echo "run-text-fit: en.ini must be among the files" >&2; exit 2; }
for lang in "$@"; do
  name=$(basename "$lang" .ini)
  python3 "$here/text_fit.py" "$rc" "$lang" "$work/$name.txt" >/dev/null || exit 1
  [ "$(wc -l <"$work/$name.txt")" -gt 2 ] || { echo "SKIP: no template texts in $rc"; exit 77; }
done
wine_session "$template" "$work/session" || { echo "FAIL: no Wine session"; exit 1; }
status=0
japanese_faces=""
# Japanese files last: the Japanese faces, once registered, change how Latin faces are drawn.
mapfile -t ordered < <(grep -L 'code page 932' "$@"; grep -l 'code page 932' "$@")
for lang in "${ordered[@]}"; do
  name=$(basename "$lang" .ini)
  locale=C.UTF-8 iconv=CP1252
  if grep -q 'code page 932' "$lang"; then
    locale=ja_JP.UTF-8 iconv=CP932
    locale -a 2>/dev/null | grep -qix 'ja_JP.utf8' || { echo "FAIL: locale ja_JP.UTF-8 missing (scripts/install-deps.sh)"; exit 1; }
    [ -n "$japanese_faces" ] || wine_japanese_faces || { echo "FAIL: cannot register the Japanese faces"; exit 1; }
    japanese_faces=1
  fi
  echo "== $name.ini in $locale"
  LC_ALL=$locale wine "$exe" "$(winpath "$work/$name.txt")" </dev/null >"$work/$name.out" 2>&1
  rc=$?
  iconv -f "$iconv" -t UTF-8 "$work/$name.out"
  if [ "$rc" != 0 ]; then
    status=1
  elif [ "$iconv" = CP932 ] && ! grep -q '^code page 932,' "$work/$name.out"; then
    echo "FAIL: Wine did not take code page 932 from $locale"
    status=1
  fi
done
# The measure itself: a button text far wider than its button must be reported.
head -2 "$work/en.txt" >"$work/control.txt"
printf 'control.too_wide button 50 14 dialog A text far wider than any fifty-unit button\r\n' >>"$work/control.txt"
LC_ALL=C.UTF-8 wine "$exe" "$(winpath "$work/control.txt")" </dev/null >"$work/control.out" 2>&1
if ! grep -q '^OVER control.too_wide:' "$work/control.out"; then
  echo "FAIL: the measure did not report a text too wide for its button:"
  cat "$work/control.out"
  status=1
fi
exit $status
