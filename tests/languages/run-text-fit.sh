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
# shellcheck source=language-env.sh
source "$here/language-env.sh"
mkdir -p "$work"
[ -n "$(printf '%s\n' "$@" | grep '/en\.ini$')" ] || { echo "run-text-fit: en.ini must be among the files" >&2; exit 2; }
for lang in "$@"; do
  name=$(basename "$lang" .ini)
  python3 "$here/text_fit.py" "$rc" "$lang" "$work/$name.txt" >/dev/null || exit 1
  [ "$(wc -l <"$work/$name.txt")" -gt 2 ] || { echo "SKIP: no template texts in $rc"; exit 77; }
done
wine_session "$template" "$work/session" || { echo "FAIL: no Wine session"; exit 1; }
status=0
mapfile -t ordered < <(languages_in_run_order "$@")
for lang in "${ordered[@]}"; do
  name=$(basename "$lang" .ini)
  language_setting "$lang" || exit 1
  locale=$LANGUAGE_LOCALE iconv=$LANGUAGE_CHARSET
  echo "== $name.ini in $locale"
  LC_ALL=$locale wine "$exe" "$(winpath "$work/$name.txt")" </dev/null >"$work/$name.out" 2>&1
  rc=$?
  iconv -f "$iconv" -t UTF-8 "$work/$name.out"
  if [ "$rc" != 0 ]; then
    status=1
  elif ! grep -q "^code page $(language_code_page "$lang")," "$work/$name.out"; then
    echo "FAIL: Wine did not take code page $(language_code_page "$lang") from $locale"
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
