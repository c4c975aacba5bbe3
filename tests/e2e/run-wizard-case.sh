#!/usr/bin/env bash
# Runs one row of wizard-cases.txt against the stub under Wine on a private X display and prefix:
# makes the package, then wizard_steps.py starts it through uidriver and replays the row's steps on
# the wizard frame (pages, buttons, texts, message boxes, painting on screenshots). Afterwards the
# exit code and the row's checks (files, the test programs' log, the temporary folder) are compared.
# Screenshots of every step go to the artefacts folder as NAME-N-LABEL.png.
#
#   run-wizard-case.sh --table FILE --case NAME --stub zvsfx.exe --uidriver uidriver.exe --zvpack zvpack
#                      [--template DIR] [--work DIR] [--artifacts DIR] [--fixtures-bin DIR]
#
# Exit code: 0 pass, 1 fail, 77 skipped (a needed program is missing).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
e2e_case_options run-wizard-case "$@"
e2e_require "$stub" "$uidriver" "$zvpack"
mkdir -p "$work"

fail() {
  echo "FAIL $case_name: $*"
  if [ -n "${XVFB_PID:-}" ]; then import -window root "$artifacts/$case_name-failure.png" 2>/dev/null; fi
  [ -s "$work/steps.err" ] && { echo "--- steps.err"; tail -n 20 "$work/steps.err"; }
  exit 1
}

# The row: name | package | args | exit | steps | checks
row=$(awk -v n="$case_name" -F' *[|] *' '$1 == n { print; exit }' "$table")
[ -n "$row" ] || { echo "run-wizard-case: no case '$case_name' in $table" >&2; exit 2; }
IFS=$'\x1f' read -r _ package args want_exit steps checks < <(
  awk -F' *[|] *' -v OFS=$'\x1f' '{ sub(/[ \t]+$/, ""); $1 = $1; print }' <<<"$row")
[ "$args" = "-" ] && args=""
[ "${checks:-}" = "-" ] && checks=""
if [[ $want_exit == -* ]]; then want_exit=$((want_exit + 4294967296)); fi
if [[ "$package $checks" == *'{bin}'* ]] && [ ! -f "$fixtures_bin/zvcmd.exe" ]; then
  echo "SKIP $case_name: the test programs (tests/win32-fixtures) are not built"
  exit 77
fi

# --- the package
rm -rf "${work:?}/prefix" "$work"/*.exe "$work/stub.exe" "$work"/shot-*.bmp "$work/big" "$work"/text-*.txt "$work"/*.out "$work"/*.err
pkg="$work/$case_name.exe"
# {big}: a folder of 1500 small files whose extraction lasts several seconds under Wine (each file is
# opened, written, dated and closed), for the cases that act while the bar moves.
if [[ $package == *'{big}'* ]]; then
  mkdir -p "$work/big"
  python3 -c 'import os, sys
for i in range(1500):
    open(os.path.join(sys.argv[1], "f%04d.txt" % i), "wb").write(os.urandom(2000))' "$work/big"
fi
# {text:N}: a text file of N bytes (numbered lines), for the pages that show a text.
while [[ $package =~ \{text:([0-9]+)\} ]]; do
  n=${BASH_REMATCH[1]}
  python3 -c 'import sys
line = b"A line of a long text, the welcome or licence text at its worst: line %06d.\r\n"
n = int(sys.argv[2])
open(sys.argv[1], "wb").write(b"".join(line % i for i in range(n // 70 + 1))[:n])' "$work/text-$n.txt" "$n"
  package=${package//\{text:$n\}/$work/text-$n.txt}
done
# {made:RECIPE}: every cabinet of a make-cab.py recipe, as raw pieces in order (names zvpack would refuse).
while [[ $package =~ \{made:([a-z0-9-]+)\} ]]; do
  recipe=${BASH_REMATCH[1]}
  mkdir -p "$work/made"
  names=$("$here/fixtures/extraction/make-cab.py" "$recipe" "$work/made") || fail "no cabinets for $recipe"
  pieces=""
  for n in $names; do pieces+=" --raw-piece $work/made/$n"; done
  package=${package//\{made:$recipe\}/$pieces}
done
package=${package//\{fixtures\}/$here/fixtures}
checks=${checks//\{fixtures\}/$here/fixtures}
package=${package//\{languages\}/$here/../../languages}
checks=${checks//\{languages\}/$here/../../languages}
package=${package//\{bin\}/$fixtures_bin}
package=${package//\{big\}/$work/big}
# Settings of the checks column, made before the run.
e2e_split_items check_items "${checks:-}"
# bitmap ID MODE: the package is built on a copy of the stub whose bitmap ID was replaced.
for item in "${check_items[@]}"; do
  case $item in
    bitmap\ *)
      read -r _ id mode <<<"$item"
      [ -f "$work/stub.exe" ] || cp "$stub" "$work/stub.exe"
      python3 "$here/replace-bitmap.py" "$work/stub.exe" "$work/stub.exe" "$id" "$mode" || fail "cannot replace bitmap $id"
      ;;
  esac
done
[ -f "$work/stub.exe" ] && stub=$work/stub.exe
eval "set -- $package"
"$zvpack" build -o "$pkg" --stub "$stub" "$@" >"$work/zvpack.out" 2>&1 || fail "zvpack: $(cat "$work/zvpack.out")"

for item in "${check_items[@]}"; do
  case $item in
    corrupt\ *)
      # Flip the byte N bytes before the package's end (inside the last piece).
      python3 -c 'import sys; p, n = sys.argv[1], int(sys.argv[2]); d = bytearray(open(p, "rb").read()); d[-n] ^= 0xFF; open(p, "wb").write(d)' "$pkg" "${item#corrupt }"
      ;;
    env\ *) export "${item#env }" ;;
  esac
done

# --- Wine
wine_session "$template" "$work" || fail "no Wine session"
# A Windows path on drive C: as a Linux path.
linux_path() {
  local p=${1//\\//}
  printf '%s' "$WINEPREFIX/drive_c${p:2}"
}
# The text of a file that was there before the run (check `before PATH`).
old_text="left from before"
for item in "${check_items[@]}"; do
  case $item in
    before\ *)
      mkdir -p "$(dirname "$(linux_path "${item#before }")")"
      printf '%s' "$old_text" >"$(linux_path "${item#before }")"
      ;;
  esac
done
# language FILE: the run in the system locale of the file's code page (Japanese faces for 932); the
# steps compare the texts with the file's.
language=""
for item in "${check_items[@]}"; do
  case $item in
    language\ *)
      language=${item#language }
      # shellcheck source=../languages/language-env.sh
      source "$here/../languages/language-env.sh"
      language_setting "$language" || fail "no locale for $language"
      export LC_ALL=$LANGUAGE_LOCALE
      ;;
  esac
done
user_temp="$WINEPREFIX/drive_c/users/$(id -un)/Temp"
mkdir -p "$user_temp"
temp_before=$(ls -A "$user_temp")
export ZVFIX_LOG
log="$work/fixture.log"
rm -f "$log"
ZVFIX_LOG=$(winpath "$log")

wine_log "running $case_name"
python3 "$here/wizard_steps.py" "uidriver=$uidriver" "exe=$pkg" "case=$case_name" "work=$work" \
  "artifacts=$artifacts" "arguments=$args" "steps=$steps" "language=$language" >"$work/steps.out" 2>"$work/steps.err"
steps_rc=$?
wine_log "done"
wine_keep_screenshots "$work" "$artifacts" "$case_name"

problems=()
while IFS=$'\t' read -r kind text; do
  [ "$kind" = problem ] && problems+=("$text")
done <"$work/steps.out"
[ "$steps_rc" = 0 ] || [ ${#problems[@]} -gt 0 ] || problems+=("the steps failed ($steps_rc)")
got_exit=$(awk -F'\t' '$1 == "exit" { print $2 }' "$work/steps.out")
[ "$got_exit" = "$want_exit" ] || problems+=("exit code ${got_exit:-none}, want $want_exit")

for item in "${check_items[@]}"; do
  case $item in
    corrupt\ * | env\ * | bitmap\ * | before\ * | language\ *) ;;
    clean)
      left=$(comm -13 <(sort <<<"$temp_before") <(ls -A "$user_temp" | sort) | tr '\n' ' ')
      [ -z "$left" ] || problems+=("left in the temporary folder: $left")
      ;;
    file\ *) [ -e "$(linux_path "${item#file }")" ] || problems+=("no ${item#file }") ;;
    nofile\ *) [ ! -e "$(linux_path "${item#nofile }")" ] || problems+=("${item#nofile } is there") ;;
    old\ *)
      [ "$(cat "$(linux_path "${item#old }")" 2>/dev/null)" = "$old_text" ] ||
        problems+=("${item#old } is not the file from before the run")
      ;;
    same\ *)
      # same PATH FILE: the extracted file holds exactly the bytes of FILE.
      rest=${item#same }
      path=${rest% *} file=${rest##* }
      cmp -s "$(linux_path "$path")" "$file" || problems+=("$path differs from $file")
      ;;
    logcount\ *)
      # logcount REGEX=N: N lines of the test programs' log match REGEX.
      spec=${item#logcount }
      n=$( [ -f "$log" ] && tr -d '\r' <"$log" | grep -cE -- "${spec%=*}")
      [ "${n:-0}" = "${spec##*=}" ] || problems+=("log lines matching '${spec%=*}': ${n:-0}, want ${spec##*=}")
      ;;
    *) problems+=("unknown check '$item'") ;;
  esac
done
if grep -q Unhandled "$work/steps.err" 2>/dev/null; then problems+=("the stub crashed"); fi

[ ${#problems[@]} -eq 0 ] || fail "$(printf '%s; ' "${problems[@]}")"
echo "PASS $case_name: exit $got_exit"
