#!/usr/bin/env bash
# The stub's messages worded by each shipped language file, read back from its message boxes under
# Wine in the system locale of the file's code page (Japanese for code page 932): a package whose
# header is damaged shows [Strings] 14 and one that asks for an extension library it does not carry
# [Strings] 48, each captioned with [Strings] 1, and ends with that status. Catches a file the stub
# cannot read (a byte-order mark, a key it cannot find) and texts shown in the wrong code page.
#   run-message-check.sh --stub zvsfx.exe --uidriver uidriver.exe --zvpack zvpack --template DIR
#                        --work DIR --artifacts DIR LANGUAGE_FILE...
# Exit code: 0 pass, 1 fail, 77 skipped (the stub, the driver or zvpack is not built).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
stub="" uidriver="" zvpack="" template="" work="" artifacts=""
while [ $# -gt 0 ]; do
  case $1 in
    --stub) stub=$2 ;;
    --uidriver) uidriver=$2 ;;
    --zvpack) zvpack=$2 ;;
    --template) template=$2 ;;
    --work) work=$2 ;;
    --artifacts) artifacts=$2 ;;
    --*) echo "run-message-check: unknown option $1" >&2; exit 2 ;;
    *) break ;;
  esac
  shift 2 || { echo "run-message-check: $1 needs a value" >&2; exit 2; }
done
for f in "$stub" "$uidriver" "$zvpack"; do
  [ -n "$f" ] && [ -f "$f" ] || { echo "SKIP: '$f' is not built"; exit 77; }
done
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
# shellcheck source=language-env.sh
source "$here/language-env.sh"
mkdir -p "$work" "$artifacts"
rm -f "$work"/shot-*.bmp
printf 'payload\r\n' >"$work/payload.txt"
wine_session "$template" "$work" || { echo "FAIL: no Wine session"; exit 1; }

# The value of [Strings] KEY of a language file, as UTF-8.
strings_value() {
  python3 - "$here" "$1" "$2" <<'EOF'
import sys
sys.path.insert(0, sys.argv[1])
import check_language_files as check
lang = check.read_language_file(sys.argv[2], [])
print(lang.sections.get("Strings", {}).get(int(sys.argv[3]), "") if lang else "")
EOF
}

# Case name, expected status, zvpack arguments that make the package fail with it.
cases=(
  "header|14|--raw-tail 070900414243"
  "extension|48|--record-byte 152:1"
)
status=0
mapfile -t ordered < <(languages_in_run_order "$@")
for lang in "${ordered[@]}"; do
  name=$(basename "$lang" .ini)
  language_setting "$lang" || exit 1
  locale=$LANGUAGE_LOCALE charset=$LANGUAGE_CHARSET
  want_caption=$(strings_value "$lang" 1)
  for row in "${cases[@]}"; do
    IFS='|' read -r what want_exit zargs <<<"$row"
    pkg_name="$name-$what.exe"
    # shellcheck disable=SC2086 # zargs are words
    "$zvpack" build -o "$work/$pkg_name" --stub "$stub" --language "$lang" $zargs "$work/payload.txt" \
      >"$work/zvpack.out" 2>&1 || { echo "FAIL $name $what: zvpack: $(cat "$work/zvpack.out")"; status=1; continue; }
    LC_ALL=$locale wine "$work/$pkg_name" </dev/null >/dev/null 2>&1 &
    pkg_pid=$!
    LC_ALL=$locale timeout 60 wine "$uidriver" timeout 20 wait class=#32770 "exe=$pkg_name" dump \
      shot "$(winpath "$work/shot-$name-$what.bmp")" press 1 waitgone </dev/null >"$work/driver.out" 2>&1
    wine_wait_exit "$pkg_pid" 300 "$artifacts/languages-$name-$what-failure.png" || true
    wait "$pkg_pid"
    got_exit=$?
    caption=$(awk -F'\t' '$1 == "caption" { print $6; exit }' "$work/driver.out" | iconv -f "$charset" -t UTF-8)
    text=$(awk -F'\t' '$1 == "65535" { print $6; exit }' "$work/driver.out" | iconv -f "$charset" -t UTF-8)
    want_text=$(strings_value "$lang" "$want_exit")
    problems=()
    [ "$caption" = "$want_caption" ] || problems+=("caption '$caption', want '$want_caption'")
    [ "$text" = "$want_text" ] || problems+=("text '$text', want '$want_text'")
    [ "$got_exit" = "$want_exit" ] || problems+=("exit code $got_exit, want $want_exit")
    if [ ${#problems[@]} -eq 0 ]; then
      echo "ok   $name $what ($locale): $caption => $text"
    else
      status=1
      echo "FAIL $name $what ($locale): ${problems[*]}"
      cat "$work/driver.out"
    fi
  done
done
wine_keep_screenshots "$work" "$artifacts" languages
exit $status
