#!/usr/bin/env bash
# Interrupted runs: the stub killed while it stages its pieces and while it extracts leaves nothing in
# the temporary folder but its staging folder and the language file it unpacked at start-up (the
# clean-up that removes both never ran), and a later silent run of the same package, and of another
# one, extracts everything, shows nothing and is not confused by what the killed run left behind.
#
#   interrupted-runs.sh --stub zvsfx.exe --zvpack zvpack --uidriver uidriver.exe [--template DIR]
#                       [--work DIR]
#
# The stub is killed (its prefix's wineserver -k) as soon as a staged piece has started to grow (during
# staging) or the first extracted file has appeared in the target folder (during extraction). A run
# that ended before it could be caught is retried with a larger package.
# Exit code: 0 pass, 1 fail, 2 usage, 77 skipped (nothing built).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
stub="" zvpack="" uidriver="" template="" work=""
while [ $# -gt 0 ]; do
  case $1 in
    --stub) stub=$2 ;;
    --zvpack) zvpack=$2 ;;
    --uidriver) uidriver=$2 ;;
    --template) template=$2 ;;
    --work) work=$2 ;;
    *) echo "interrupted-runs: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2 || { echo "interrupted-runs: $1 needs a value" >&2; exit 2; }
done
case_name=interrupted-runs e2e_require "$stub" "$zvpack" "$uidriver"
template=${template:-$(wine_default_template)}
work=${work:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)

problems=()
fail() { echo "FAIL: $*"; problems+=("$*"); }

# A package of COUNT stored files of MIB MiB each that do not compress, destination T:\NAME.
make_package() {
  local name=$1 count=$2 mib=$3 k
  rm -rf "${work:?}/in-$name" && mkdir -p "$work/in-$name"
  for k in $(seq "$count"); do
    head -c $((mib << 20)) <(openssl enc -aes-128-ctr -pass "pass:$name$k" -nosalt -pbkdf2 </dev/zero 2>/dev/null) \
      >"$work/in-$name/file$k.bin"
  done
  "$zvpack" build -o "$work/$name.exe" --stub "$stub" --title "Interrupted $name" --destination "T:\\$name" \
    --compress none "$work/in-$name" >/dev/null || { echo "interrupted-runs: zvpack build failed" >&2; exit 1; }
}

wine_session "$template" "$work/session" || { echo "interrupted-runs: no Wine session" >&2; exit 1; }
drive_t=$work/t
rm -rf "$drive_t" && mkdir -p "$drive_t"
ln -s "$drive_t" "$WINEPREFIX/dosdevices/t:"
temp_dir=$(wine_temp_folder) || { echo "interrupted-runs: no temporary folder" >&2; exit 1; }
rm -rf "${temp_dir:?}"/*

# interrupt PACKAGE WHEN: runs the package silently and kills it at WHEN (staging or extraction).
# Returns 0 when it was killed at that point, 1 when it ended before.
interrupt() {
  local pkg=$1 when=$2 name pid _
  name=$(basename "$pkg" .exe)
  wine "$pkg" /s </dev/null >/dev/null 2>&1 &
  pid=$!
  for _ in $(seq 3000); do
    kill -0 "$pid" 2>/dev/null || break
    case $when in
      staging) [ -n "$(find "$temp_dir" -name 'kelo*.pkg' -size +0 2>/dev/null | head -1)" ] && break ;;
      extraction) [ -n "$(find "$drive_t/$name" -type f 2>/dev/null | head -1)" ] && break ;;
    esac
    sleep 0.01
  done
  if ! kill -0 "$pid" 2>/dev/null; then
    wait "$pid" 2>/dev/null
    return 1
  fi
  wineserver -k 2>/dev/null
  wait "$pid" 2>/dev/null
  wineserver -p </dev/null >/dev/null 2>&1
  return 0
}

# The temporary folder holds nothing but staging folders (kel*.tmp, possibly with staged pieces) and
# unpacked language files (plf*.tmp: every package carries one unless built with --language none).
check_temp_after_kill() {
  local what=$1 entry
  for entry in "$temp_dir"/* "$temp_dir"/.[!.]*; do
    [ -e "$entry" ] || continue
    case ${entry##*/} in
      kel*.tmp) [ -d "$entry" ] || fail "$what: $(basename "$entry") in the temporary folder is no staging folder" ;;
      plf*.tmp) [ -f "$entry" ] || fail "$what: $(basename "$entry") in the temporary folder is no language file" ;;
      *) fail "$what: $(basename "$entry") left in the temporary folder" ;;
    esac
  done
}

# run_clean PACKAGE: a silent run that must end with 0, show nothing, extract everything and leave the
# temporary folder as it found it.
run_clean() {
  local pkg=$1 what=$2 name before after code
  name=$(basename "$pkg" .exe)
  before=$(ls -A "$temp_dir")
  wine "$uidriver" timeout 90 start "$(winpath "$pkg") /s" waitexit </dev/null >"$work/driver.out" 2>"$work/driver.err" &
  local driver=$!
  local boxes=""
  while kill -0 "$driver" 2>/dev/null; do
    boxes+=$(wine "$uidriver" timeout 1 wait class=#32770 "exe=$name.exe" dump answer 1 </dev/null 2>/dev/null | tr -d '\r')
  done
  wait "$driver"
  code=$(awk -F'\t' '$1 == "exit" { print $2 }' "$work/driver.out" | tr -d '\r')
  [ "$code" = 0 ] || fail "$what: exit code '$code', want 0"
  [ -z "$boxes" ] || fail "$what: a box was shown: $(head -c 300 <<<"$boxes")"
  diff -r "$drive_t/$name" "$work/in-$name" >/dev/null 2>&1 || fail "$what: T:\\$name does not hold the payload"
  after=$(ls -A "$temp_dir")
  [ "$before" = "$after" ] || fail "$what: the temporary folder changed: before '$before', after '$after'"
}

for when in staging extraction; do
  caught=0
  for mib in 16 64 256; do
    make_package big 2 "$mib"
    rm -rf "${drive_t:?}/big"
    if interrupt "$work/big.exe" "$when"; then
      caught=1
      break
    fi
    wine_log "the run ended before it could be killed during $when with ${mib} MiB files; a larger package"
  done
  [ $caught = 1 ] || { fail "never caught the stub during $when"; continue; }
  wine_log "killed during $when: temporary folder holds: $(ls -A "$temp_dir" | tr '\n' ' ')"
  check_temp_after_kill "killed during $when"
  run_clean "$work/big.exe" "the same package after a kill during $when"
  make_package other 1 1
  rm -rf "${drive_t:?}/other"
  run_clean "$work/other.exe" "another package after a kill during $when"
  rm -rf "${temp_dir:?}"/*
done

if [ ${#problems[@]} -gt 0 ]; then
  echo "interrupted runs: ${#problems[@]} problem(s)"
  exit 1
fi
echo "interrupted runs: killed during staging and during extraction; later runs clean"
