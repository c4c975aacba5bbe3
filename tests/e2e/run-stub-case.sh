#!/usr/bin/env bash
# Runs one row of a case table (*-cases.txt) against the stub under Wine on a private X display and
# prefix: makes the package, starts it, checks every message box it shows (caption and text, in
# order) with uidriver, answers each with OK, and checks the exit code and the row's further checks
# (the test programs' log, leftovers in the temporary folder, files, delete-at-restart entries).
# Screenshots of every window go to the artefacts folder as NAME-N.png (NAME-failure.png of the
# whole screen when a case fails).
#
#   run-stub-case.sh --table FILE --case NAME --stub zvsfx.exe --uidriver uidriver.exe
#                    [--zvpack zvpack] [--template DIR] [--work DIR] [--artifacts DIR]
#                    [--fixtures-bin DIR]   (the built test programs of tests/win32-fixtures)
#
# Exit code: 0 pass, 1 fail, 77 skipped (a needed program or zvpack option is missing).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=../../scripts/wine-env.sh
source "$here/../../scripts/wine-env.sh"
e2e_case_options run-stub-case "$@"
e2e_require "$stub" "$uidriver"

fail() {
  echo "FAIL $case_name: $*"
  if [ -n "${XVFB_PID:-}" ]; then import -window root "$artifacts/$case_name-failure.png" 2>/dev/null; fi
  for f in driver.out driver.err stub.out; do
    [ -s "$work/$f" ] && { echo "--- $f"; cat "$work/$f"; }
  done
  exit 1
}

# The row: name | package | args | launch | exit | windows [| checks]
row=$(awk -v n="$case_name" -F' *[|] *' '$1 == n { print; exit }' "$table")
[ -n "$row" ] || { echo "run-stub-case: no case '$case_name' in $table" >&2; exit 2; }
IFS=$'\x1f' read -r _ package args launch want_exit windows checks < <(
  awk -F' *[|] *' -v OFS=$'\x1f' '{ sub(/[ \t]+$/, ""); $1 = $1; print }' <<<"$row")
[ "$args" = "-" ] && args=""
[ "$windows" = "-" ] && windows=""

# Checks and settings of the last column, " ;; " between them (see the table's header).
check_items=()
rest="${checks:-} ;; "
while [ -n "${checks:-}" ] && [ -n "$rest" ]; do
  item=${rest%% ;; *}
  rest=${rest#* ;; }
  [ -n "$item" ] && check_items+=("$item")
done
needs_fixtures=""
for item in "${check_items[@]}" "$package"; do
  case $item in *'{bin}'* | assoc\ *) needs_fixtures=1 ;; esac
done
if [ -n "$needs_fixtures" ] && { [ -z "$fixtures_bin" ] || [ ! -f "$fixtures_bin/zvcmd.exe" ]; }; then
  echo "SKIP $case_name: the test programs (tests/win32-fixtures) are not built"
  exit 77
fi

# --- the package
mkdir -p "$work"
rm -rf "${work:?}/prefix" "$work"/*.exe "$work"/shot-*.bmp "$work"/*.out "$work"/*.err
pkg_name="$case_name.exe"
pkg="$work/$pkg_name"
eval "set -- $package"
kind=$1
shift
case $kind in
  stub) cp "$stub" "$pkg" ;;
  raw)
    cp "$stub" "$pkg"
    hex=$(printf '%s' "$*" | tr -d ' ')
    [[ $hex =~ ^([0-9a-fA-F]{2})*$ ]] || fail "bad hex '$*'"
    # shellcheck disable=SC2059 # the format is the bytes
    printf "$(sed 's/../\\x&/g' <<<"$hex")" >>"$pkg"
    ;;
  zvpack)
    if [ -z "$zvpack" ] || [ ! -x "$zvpack" ]; then echo "SKIP $case_name: zvpack is not built"; exit 77; fi
    help=$("$zvpack" build --help 2>&1)
    for a in "$@"; do
      case $a in
        --*) grep -q -- "${a%%=*}" <<<"$help" || { echo "SKIP $case_name: zvpack build has no $a"; exit 77; } ;;
      esac
    done
    zargs=()
    for a in "$@"; do
      a=${a//\{fixtures\}/$here/fixtures}
      a=${a//\{bin\}/$fixtures_bin}
      # {szdd:FILE}: FILE compressed by Debian's mscompress (SZDD), as a file in the work folder.
      while [[ $a =~ \{szdd:([^{}]*)\} ]]; do
        command -v mscompress >/dev/null || { echo "SKIP $case_name: mscompress is not installed"; exit 77; }
        src=${BASH_REMATCH[1]} out="$work/${BASH_REMATCH[1]##*/}"
        cp "$src" "$out" && rm -f "${out}_" && mscompress "$out" >/dev/null 2>&1 && [ -f "${out}_" ] ||
          fail "mscompress $src failed"
        a=${a//"${BASH_REMATCH[0]}"/"${out}_"}
      done
      # {blob:TAG:FILE}: a header record (tag, 16-bit length, bytes) in hex, for --raw-tail.
      while [[ $a =~ \{blob:([0-9]+):([^{}]*)\} ]]; do
        src=${BASH_REMATCH[2]}
        [ -f "$src" ] || fail "no file $src"
        size=$(stat -c %s "$src")
        [ "$size" -le 65535 ] || fail "$src is too large for a header record"
        hex=$(printf '%02x%02x%02x' "${BASH_REMATCH[1]}" $((size & 255)) $((size >> 8)))$(od -An -v -tx1 "$src" | tr -d ' \n')
        a=${a//"${BASH_REMATCH[0]}"/$hex}
      done
      zargs+=("$a")
    done
    "$zvpack" build -o "$pkg" --stub "$stub" "${zargs[@]}" >"$work/zvpack.out" 2>&1 ||
      fail "zvpack build failed: $(cat "$work/zvpack.out")"
    ;;
  *) fail "unknown package kind '$kind'" ;;
esac

# --- expectations: one caption and one text per window
pkg_win=$(winpath "$pkg")
pkg_win_escaped=$(sed 's/\\/\\\\/g' <<<"$pkg_win") # as uidriver prints it
want_captions=() want_texts=() want_answers=()
if [ -n "$windows" ]; then
  rest="$windows ;; "
  while [ -n "$rest" ]; do
    item=${rest%% ;; *}
    rest=${rest#* ;; }
    [ -n "$item" ] || continue
    # "CAPTION =>" alone (the column's spaces are trimmed) expects an empty text.
    c=${item%% =>*} t=${item#* =>}
    t=${t# }
    # "TEXT [answer N]": the window is answered with button N instead of OK.
    answer=(press 1)
    if [[ $t =~ ^(.*)\ \[answer\ ([0-9]+)\]$ ]]; then
      t=${BASH_REMATCH[1]}
      answer=(answer "${BASH_REMATCH[2]}")
    fi
    want_answers+=("${answer[*]}")
    want_captions+=("${c//\{path\}/"$pkg_win_escaped"}")
    want_texts+=("${t//\{path\}/"$pkg_win_escaped"}")
  done
fi
if [[ $want_exit == -* ]]; then want_exit=$((want_exit + 4294967296)); fi

# --- Wine
wine_session "$template" "$work" || fail "no Wine session"
art_win=$(winpath "$work")
user_temp="$WINEPREFIX/drive_c/users/$(id -un)/Temp"
temp_win="C:\\users\\$(id -un)\\Temp"
bin_win=$(winpath "${fixtures_bin:-/nowhere}")
log="$work/fixture.log"
rm -f "$log"
# Settings of the checks column, made before the stub starts.
for item in "${check_items[@]}"; do
  case $item in
    env\ *)
      v=${item#env }
      v=${v//\{bin\}/$bin_win}
      export "${v?}"
      ;;
    tempdir\ *)
      # The system's temporary folder comes from the registry; Wine reads it when its server starts.
      wine reg add 'HKCU\Environment' /v TEMP /d "${item#tempdir }" /f >/dev/null 2>&1 &&
        wine reg add 'HKCU\Environment' /v TMP /d "${item#tempdir }" /f >/dev/null 2>&1 || fail "cannot set TEMP"
      wine_down
      wineserver -p </dev/null >/dev/null 2>&1
      timeout 60 wine wineboot </dev/null >/dev/null 2>&1
      ;;
    assoc\ *)
      # Documents of this extension open with the recording command program.
      ext=${item#assoc }
      wine reg add "HKLM\\Software\\Classes\\.$ext" /ve /d "zvfix.$ext" /f >/dev/null 2>&1 &&
        wine reg add "HKLM\\Software\\Classes\\zvfix.$ext\\shell\\open\\command" /ve \
          /d "\"$bin_win\\zvcmd.exe\" opened \"%1\"" /f >/dev/null 2>&1 || fail "cannot register .$ext"
      ;;
  esac
done
export ZVFIX_LOG
ZVFIX_LOG=$(winpath "$log")
mkdir -p "$user_temp"
temp_before=$(ls -A "$user_temp")

actions=(timeout 20)
case $launch in
  wine) filter=(class=#32770 "exe=$pkg_name") ;;
  locked)
    filter=(class=#32770)
    actions+=(start-suspended "\"$pkg_win\" $args" lock "$pkg_win" resume)
    ;;
  *) fail "unknown launch '$launch'" ;;
esac
for i in "${!want_captions[@]}"; do
  # shellcheck disable=SC2206 # the answer is two words
  actions+=(wait "${filter[@]}" dump shot "$art_win\\shot-$((i + 1)).bmp" ${want_answers[$i]} waitgone)
done
[ "$launch" = locked ] || [ ${#want_captions[@]} -gt 0 ] && actions+=(waitexit)

wine_log "running $case_name"
stub_pid=""
if [ "$launch" = wine ]; then
  # shellcheck disable=SC2086 # args are words
  wine "$pkg" $args </dev/null >"$work/stub.out" 2>&1 &
  stub_pid=$!
fi
driver_rc=0
early_end=""
if [ ${#actions[@]} -gt 2 ]; then
  timeout 90 wine "$uidriver" "${actions[@]}" </dev/null >"$work/driver.out" 2>"$work/driver.err" &
  driver_pid=$!
  # A stub that ends without the windows the driver waits for would cost the driver's whole timeout.
  ended_for=0
  while kill -0 "$driver_pid" 2>/dev/null; do
    if [ -n "$stub_pid" ] && ! kill -0 "$stub_pid" 2>/dev/null; then
      ended_for=$((ended_for + 1))
      if [ "$ended_for" -ge 30 ]; then
        early_end="the stub ended before all its windows were seen"
        kill "$driver_pid" 2>/dev/null
        break
      fi
    fi
    sleep 0.1
  done
  wait "$driver_pid"
  driver_rc=$?
fi
wine_rc=""
if [ -n "$stub_pid" ]; then
  wine_wait_exit "$stub_pid" 300 "$artifacts/$case_name-failure.png" || true
  wait "$stub_pid"
  wine_rc=$?
fi
wine_log "done"

# --- screenshots, kept whatever the outcome
wine_keep_screenshots "$work" "$artifacts" "$case_name"

# --- checks
problems=()
mapfile -t captions < <(awk -F'\t' '$1 == "caption" { print $6 }' "$work/driver.out" 2>/dev/null)
mapfile -t texts < <(awk -F'\t' '$1 == "caption" { if (n++) print t; t = "" } $1 == "65535" { t = $6 }
                                 END { if (n) print t }' "$work/driver.out" 2>/dev/null)
for i in "${!want_captions[@]}"; do
  if [ "$i" -ge "${#captions[@]}" ]; then
    problems+=("window $((i + 1)) never came: want '${want_captions[$i]}' => '${want_texts[$i]}'")
    break
  fi
  [ "${captions[$i]}" = "${want_captions[$i]}" ] ||
    problems+=("window $((i + 1)) caption '${captions[$i]}', want '${want_captions[$i]}'")
  [ "${want_texts[$i]}" = "*" ] || [ "${texts[$i]}" = "${want_texts[$i]}" ] ||
    problems+=("window $((i + 1)) text '${texts[$i]}', want '${want_texts[$i]}'")
done
[ -z "$early_end" ] || problems+=("$early_end")

# Windows paths in the log and the registry, with the changing parts named.
normalise() {
  sed -E -e "s/kel[0-9A-Fa-f]{1,4}\.tmp/{staging}/g" -e 's/\\\?\?\\//' |
    ZT=$temp_win ZB=$bin_win ZW=$art_win awk 'BEGIN { t = ENVIRON["ZT"]; b = ENVIRON["ZB"]; w = ENVIRON["ZW"] } {
      for (;;) { i = index(tolower($0), tolower(t)); if (!i) break; $0 = substr($0, 1, i - 1) "{temp}" substr($0, i + length(t)) }
      for (;;) { i = index($0, b); if (!i) break; $0 = substr($0, 1, i - 1) "{bin}" substr($0, i + length(b)) }
      for (;;) { i = index($0, w); if (!i) break; $0 = substr($0, 1, i - 1) "{work}" substr($0, i + length(w)) }
      print }'
}
# A Windows path on drive C: or Z: as a Linux path.
linux_path() {
  local p=${1//\{temp\}/$temp_win}
  p=${p//\\//}
  case $p in
    [Cc]:*) printf '%s' "$WINEPREFIX/drive_c${p:2}" ;;
    [Zz]:*) printf '%s' "${p:2}" ;;
    *) printf '%s' "$p" ;;
  esac
}
for item in "${check_items[@]}"; do
  case $item in
    log | log\ *)
      want=$(sed 's| / |\n|g' <<<"${item#log}" | sed 's/^ *//; s/ *$//')
      # A document's program may still be starting when the package has ended.
      for _ in $(seq 50); do
        got=$( [ -f "$log" ] && tr -d '\r' <"$log" | normalise)
        [ "$got" = "$want" ] && break
        sleep 0.1
      done
      [ "$got" = "$want" ] || problems+=("log:"$'\n'"$got"$'\n'"want:"$'\n'"$want")
      ;;
    clean)
      # Nothing of the run may stay in the temporary folder.
      left=$(comm -13 <(sort <<<"$temp_before") <(ls -A "$user_temp" | sort) | tr '\n' ' ')
      [ -z "$left" ] || problems+=("left in the temporary folder: $left")
      ;;
    file\ *) [ -e "$(linux_path "${item#file }")" ] || problems+=("no ${item#file }") ;;
    nofile\ *) [ ! -e "$(linux_path "${item#nofile }")" ] || problems+=("${item#nofile } is still there") ;;
    pending\ *)
      # Entries for deletion at restart (MoveFileExA), from the registry.
      pending=$(wine reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' \
        /v PendingFileRenameOperations 2>/dev/null | tr -d '\r' | sed -n 's/.*REG_MULTI_SZ *//p' |
        sed 's/\\0/\n/g' | normalise)
      grep -qxF -- "${item#pending }" <<<"$pending" ||
        problems+=("not pending deletion: ${item#pending } (pending: $(tr '\n' ' ' <<<"$pending"))")
      ;;
    env\ * | tempdir\ * | assoc\ *) ;;
    *) problems+=("unknown check '$item'") ;;
  esac
done
[ "$driver_rc" = 0 ] || problems+=("uidriver failed ($driver_rc)")
got_exit=$(awk -F'\t' '$1 == "exit" { print $2 }' "$work/driver.out" 2>/dev/null)
if [ -n "$got_exit" ] && [ "$got_exit" != "$want_exit" ]; then problems+=("exit code $got_exit, want $want_exit"); fi
if [ -n "$wine_rc" ]; then
  want_low=$((want_exit & 255))
  [ "$want_low" = 0 ] && [ "$want_exit" != 0 ] && want_low=1 # Wine reports a non-zero code as non-zero
  [ "$wine_rc" = "$want_low" ] || problems+=("wine exit status $wine_rc, want $want_low")
fi
if cat "$work/stub.out" "$work/driver.err" 2>/dev/null | grep -q Unhandled; then problems+=("the stub crashed"); fi

[ ${#problems[@]} -eq 0 ] || fail "$(printf '%s; ' "${problems[@]}")"
echo "PASS $case_name: ${#want_captions[@]} window(s), exit ${got_exit:-$wine_rc}"
