#!/usr/bin/env bash
# The damage matrix: builds a small package per compression (and one with a password, one of two
# pieces), damages copies of them (damage-cases.py: truncation, single-byte flips and 16-byte overwrites
# at offsets spread over the stub image, the header block, each cabinet's header, folder and file
# entries and data blocks), runs each silently under Wine and checks that
#   - it ends by itself with a status the stub defines (no crash, no hang, no endless questions: every
#     box it shows is answered with Cancel, No or OK, and more than five count as a hang), or the
#     system refuses to start it (a damaged executable image: "not-started");
#   - nothing changed on the drives outside the target folder and the temporary folder;
#   - nothing is left in the temporary folder;
#   - an exit code 0 comes only with exactly the payload in the target folder.
# The intact packages and an older package without the header's integrity record run first and must
# extract their payload. Prints one line per case and the table of the outcomes.
#
#   damage-matrix.sh --stub zvsfx.exe --zvpack zvpack --uidriver uidriver.exe [--template DIR]
#                    [--work DIR] [--mode sample|full] [--shard K/N] [--jobs J]
#
# --shard K/N runs only the K-th of N shares of the cases in one Wine prefix (ctest runs the sample as
# a few such entries); without it J prefixes (default 2) run the shares side by side.
# The template defaults to the host build tree's, the work folder to its damage folder.
# Drives inside a prefix: T: holds the target folder (T:\out), P: the package and the driver; drive Z:
# (the whole Linux tree) is removed, so every drive the stub could write to is watched.
# Exit code: 0 all cases passed, 1 a case failed, 2 usage, 77 skipped (nothing built).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
stub="" zvpack="" uidriver="" template="" work="" mode=sample shard="" jobs=2
while [ $# -gt 0 ]; do
  case $1 in
    --stub) stub=$2 ;;
    --zvpack) zvpack=$2 ;;
    --uidriver) uidriver=$2 ;;
    --template) template=$2 ;;
    --work) work=$2 ;;
    --mode) mode=$2 ;;
    --shard) shard=$2 ;;
    --jobs) jobs=$2 ;;
    *) echo "damage-matrix: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2 || { echo "damage-matrix: $1 needs a value" >&2; exit 2; }
done
case_name=damage-matrix e2e_require "$stub" "$zvpack" "$uidriver"
case $mode in sample | full) ;; *) echo "damage-matrix: --mode is sample or full" >&2; exit 2 ;; esac
template=${template:-$(wine_default_template)}
work=${work:-$(zv_build_dir)/host/damage}
mkdir -p "$work"
work=$(cd "$work" && pwd)
template=$(mkdir -p "$(dirname "$template")" && cd "$(dirname "$template")" && pwd)/$(basename "$template")

# --- the packages and the damaged copies (the same in every share)
# name | zvpack build options | payload folder (below WORK/payload) | status of the intact package
packages=(
  "none|--compress none|all|0"
  "mszip|--compress mszip|all|0"
  "lzx|--compress lzx:16|all|0"
  "quantum|--compress quantum:16|all|0"
  "password|--compress mszip --password secret|all|35"
  "two|--piece {one.cab} --piece {two.cab}|all|0"
)
make_packages() {
  local dir=$work/packages entry name options
  rm -rf "$dir" "$work/payload" && mkdir -p "$dir"
  "$here/damage-cases.py" payload "$work/payload" || return 1
  "$zvpack" cab -o "$dir/one.cab" "$work/payload/one" >/dev/null &&
    "$zvpack" cab -o "$dir/two.cab" "$work/payload/two" >/dev/null || return 1
  for entry in "${packages[@]}"; do
    IFS='|' read -r name options _ _ <<<"$entry"
    options=${options//\{one.cab\}/$dir/one.cab}
    options=${options//\{two.cab\}/$dir/two.cab}
    [ "$name" = two ] || options+=" $work/payload/all"
    # shellcheck disable=SC2086 # options are words
    "$zvpack" build -o "$dir/$name.exe" --stub "$stub" --title 'Damage Test' --destination 'T:\out' \
      --keep-folders $options >"$dir/$name.out" 2>&1 || { cat "$dir/$name.out"; return 1; }
  done
  local specs=()
  for entry in "${packages[@]}"; do
    IFS='|' read -r name _ _ _ <<<"$entry"
    if [ "$name" = password ]; then specs+=("$name=$dir/$name.exe@$dir/mszip.exe")
    else specs+=("$name=$dir/$name.exe"); fi
  done
  rm -rf "$work/cases"
  "$here/damage-cases.py" cases --mode "$mode" --out "$work/cases" "${specs[@]}" >/dev/null
}

# --- one share of the cases in one prefix
defined_status() { # the statuses the stub ends with
  case $1 in
    0 | 1 | 2 | 3 | 5 | 6 | 7 | 9 | 10 | 12 | 13 | 14 | 34 | 35 | 38 | 48 | -1 | -10 | 30[1-9] | 31[01]) return 0 ;;
    *) return 1 ;;
  esac
}

# Every file on the watched drives with its size and time, and every folder, the target and temp
# folders left out (a folder's own time changes with its entries, which are listed themselves).
snapshot() {
  find "$WINEPREFIX/drive_c" "$drive_t" "$drive_p" -path "$temp_dir" -prune -o -path "$drive_t/$target" -prune \
    -o -path "$drive_p/pkg.exe" -prune -o -path "$drive_p/run" -prune \
    -o -type d -printf '%p/\n' -o -printf '%p %s %T@\n' 2>/dev/null | sort
}

# run_case CASE_EXE EXPECTED_STATUS(or -) PAYLOAD_DIR [TARGET]: runs one package silently, its target
# folder T:\TARGET (default out); prints the result line's fields: status, boxes, problems (comma
# separated, "-" for none).
run_case() {
  local exe=$1 want=$2 payload=$3 target=${4:-out} problems=() boxes=0 status="" code
  rm -rf "${drive_t:?}"/* "$drive_p/run" "$drive_p/pkg.exe"
  mkdir -p "$drive_p/run"
  cp "$exe" "$drive_p/pkg.exe"
  snapshot >"$drive_p/run/before"
  # The run: a driver starts the stub and waits for its end; a second one answers its boxes.
  wine "$drive_p/uidriver.exe" timeout 60 start 'P:\pkg.exe /s' waitexit </dev/null \
    >"$drive_p/run/driver.out" 2>"$drive_p/run/driver.err" &
  local driver=$! deadline=$((SECONDS + 45)) box
  while kill -0 "$driver" 2>/dev/null; do
    if [ $SECONDS -ge $deadline ] || [ $boxes -gt 5 ]; then
      problems+=(hang)
      wineserver -k 2>/dev/null
      break
    fi
    sleep 0.5
    kill -0 "$driver" 2>/dev/null || break
    box=$(wine "$drive_p/uidriver.exe" timeout 1 wait class=#32770 exe=pkg.exe dump </dev/null 2>/dev/null | tr -d '\r')
    [ -n "$box" ] || continue
    boxes=$((boxes + 1))
    printf '%s\n' "$box" >>"$drive_p/run/boxes"
    local answer=1 ids
    ids=$(awk -F'\t' '$1 ~ /^[0-9]+$/ { print $1 }' <<<"$box")
    if grep -qx 2 <<<"$ids"; then answer=2; elif grep -qx 7 <<<"$ids"; then answer=7; elif grep -qx 3 <<<"$ids"; then answer=3; fi
    wine "$drive_p/uidriver.exe" timeout 2 wait class=#32770 exe=pkg.exe answer "$answer" waitgone </dev/null >/dev/null 2>&1
  done
  wait "$driver" 2>/dev/null
  code=$(awk -F'\t' '$1 == "exit" { print $2 }' "$drive_p/run/driver.out" | tr -d '\r')
  if [ -n "$code" ]; then
    status=$(((code ^ 0x80000000) - 0x80000000)) # the 32-bit code as the stub's signed status
    if [ "$code" -ge $((0xC0000000)) ] || grep -qiE 'unhandled|page fault' "$drive_p/run/driver.err"; then
      problems+=(crash)
    elif ! defined_status "$status"; then
      problems+=(undefined-status)
    fi
  elif grep -q "cannot start" "$drive_p/run/driver.err"; then
    status=not-started # the system refused to load the executable
  elif [[ " ${problems[*]} " != *" hang "* ]]; then
    problems+=(no-status)
  fi
  [ -z "$status" ] && status=none
  snapshot >"$drive_p/run/after"
  if ! cmp -s "$drive_p/run/before" "$drive_p/run/after"; then
    problems+=(outside-write)
    diff "$drive_p/run/before" "$drive_p/run/after" | head -5 >>"$work/outside-writes.log"
  fi
  if [ -n "$(ls -A "$temp_dir" 2>/dev/null)" ]; then
    problems+=(leftover)
    ls -la "$temp_dir" >>"$work/leftovers.log"
    rm -rf "${temp_dir:?}"/*
  fi
  local same=1
  diff -r "$drive_t/$target" "$payload" >/dev/null 2>&1 || same=0
  if [ "$want" = - ] && [ "$status" = 0 ] && [ $same = 0 ]; then problems+=(silent-success); fi
  if [ "$want" != - ] && [ "$status" != "$want" ]; then problems+=("status-not-$want"); fi
  if [ "$want" = 0 ] && [ $same = 0 ]; then problems+=(payload-differs); fi
  local joined
  joined=$(IFS=,; echo "${problems[*]}")
  printf '%s\t%s\t%s\n' "$status" "$boxes" "${joined:--}"
}

run_share() {
  local k=$1 n=$2
  local share=$work/share-$k
  rm -rf "$share" && mkdir -p "$share"
  wine_session "$template" "$share" || { echo "damage-matrix: no Wine session" >&2; return 1; }
  drive_t=$share/t drive_p=$share/p
  mkdir -p "$drive_t" "$drive_p"
  rm -f "$WINEPREFIX/dosdevices/z:"
  ln -s "$drive_t" "$WINEPREFIX/dosdevices/t:"
  ln -s "$drive_p" "$WINEPREFIX/dosdevices/p:"
  cp "$uidriver" "$drive_p/uidriver.exe"
  cd "$drive_p" || return 1
  temp_dir=$(wine_temp_folder) || return 1
  rm -rf "${temp_dir:?}"/*
  local results=$work/results-$k.tsv entry name payload want line i=0
  : >"$results"
  # The intact packages and the older one, in the first share only.
  if [ "$k" = 1 ]; then
    for entry in "${packages[@]}"; do
      IFS='|' read -r name _ payload want <<<"$entry"
      line=$(run_case "$work/packages/$name.exe" "$want" "$work/payload/$payload")
      printf 'intact-%s\t%s\tintact\tnone\t-\t%s\n' "$name" "$name" "$line" | tee -a "$results"
    done
    # Made before packages carried the integrity record; its destination is T:\older.
    line=$(run_case "$here/fixtures/older-package.exe" 0 "$root/tests/e2e/fixtures/extraction/input" older)
    printf 'older-package\tolder\tintact\tnone\t-\t%s\n' "$line" | tee -a "$results"
  fi
  while IFS=$'\t' read -r case_name pkg region kind offset; do
    i=$((i + 1))
    [ $(((i - 1) % n)) = $((k - 1)) ] || continue
    payload=all
    line=$(run_case "$work/cases/$case_name.exe" - "$work/payload/$payload")
    # Damaged machine code in the stub's own image can do anything before a line of the stub's logic
    # runs: its crashes, hangs and what a crash leaves behind are counted apart ("image-").
    if [ "$region" = stub ]; then
      line=$(awk -F'\t' -v OFS='\t' '{ n = split($3, p, ","); $3 = ""
        for (i = 1; i <= n; ++i) $3 = $3 (i > 1 ? "," : "") (p[i] ~ /^(crash|hang|leftover|no-status|undefined-status)$/ ? "image-" : "") p[i]
        print }' <<<"$line")
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$case_name" "$pkg" "$region" "$kind" "$offset" "$line" | tee -a "$results"
  done <"$work/cases/cases.tsv"
}

# --- the table
# A case fails when a problem is left that is not one of damaged machine code ("image-").
failures() { awk -F'\t' '{ n = split($8, p, ","); for (i = 1; i <= n; ++i) if (p[i] != "-" && p[i] !~ /^image-/) { print; next } }' "$@"; }
report() {
  awk -F'\t' '
    { runs++; status[$6]++; n = split($8, p, ","); for (i = 1; i <= n; ++i) if (p[i] != "-") bad[p[i]]++ }
    $7 > 0 { withBoxes++ }
    END {
      printf "runs %d, with a box answered %d\n", runs, withBoxes
      printf "statuses:"; for (s in status) printf " %s:%d", s, status[s]; printf "\n"
      split("crash hang outside-write leftover silent-success undefined-status no-status payload-differs", k, " ")
      for (i = 1; i <= 8; ++i) printf "%-22s %d\n", k[i], bad[k[i]] + 0
      for (b in bad) if (b ~ /^(status-not|image-)/) printf "%-22s %d\n", b, bad[b]
    }' "$@"
  local failed
  failed=$(failures "$@" | wc -l)
  echo "failed cases: $failed"
  [ "$failed" = 0 ]
}

if [ -n "$shard" ]; then
  make_packages || { echo "damage-matrix: cannot build the packages" >&2; exit 1; }
  run_share "${shard%/*}" "${shard#*/}" >"$work/share.out"
  rc=$?
  failures "$work/results-${shard%/*}.tsv"
  report "$work/results-${shard%/*}.tsv" && [ $rc = 0 ]
  exit $?
fi

make_packages || { echo "damage-matrix: cannot build the packages" >&2; exit 1; }
echo "damage-matrix: $(wc -l <"$work/cases/cases.tsv") cases ($mode) in $jobs prefixes"
pids=()
for k in $(seq "$jobs"); do
  (run_share "$k" "$jobs" >"$work/share-$k.out" 2>&1) &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p"; done
failures "$work"/results-*.tsv
report "$work"/results-*.tsv
