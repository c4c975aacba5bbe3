#!/usr/bin/env bash
# Packages near the stub's 32-bit limits, run silently under Wine: one of many small files and one of a
# single large file. Checks that every file arrives intact and reports, per package, the run's time
# and the stub's peak working set (VmHWM of its Wine process), which must not grow with the package.
# A measurement to run by hand (minutes, gigabytes of disk), not part of make test.
#
#   near-limits.sh --stub zvsfx.exe --zvpack zvpack [--template DIR] [--work DIR]
#                  [--files N] [--big-mib N]          (defaults: 100000 files, 1024 MiB)
# Exit code: 0 every package extracted intact, 1 otherwise, 2 usage.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
stub="" zvpack="" template="" work="" files=100000 big_mib=1024
while [ $# -gt 0 ]; do
  case $1 in
    --stub) stub=$2 ;;
    --zvpack) zvpack=$2 ;;
    --template) template=$2 ;;
    --work) work=$2 ;;
    --files) files=$2 ;;
    --big-mib) big_mib=$2 ;;
    *) echo "near-limits: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2 || { echo "near-limits: $1 needs a value" >&2; exit 2; }
done
[ -f "$stub" ] && [ -f "$zvpack" ] || { echo "near-limits: --stub and --zvpack are needed" >&2; exit 2; }
template=${template:-$(wine_default_template)}
work=${work:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
failed=0

# Inputs: WORK/in-many (N files of 20 to 120 bytes in folders of 1000) and WORK/in-big (one file).
rm -rf "$work/in-many" "$work/in-big" && mkdir -p "$work/in-many" "$work/in-big"
awk -v n="$files" -v dir="$work/in-many" 'BEGIN {
  for (i = 0; i < n; ++i) {
    d = sprintf("%s/d%03d", dir, int(i / 1000)); if (i % 1000 == 0) system("mkdir -p " d)
    f = sprintf("%s/f%06d.txt", d, i); printf "%0*d\n", 20 + i % 100, i > f; close(f)
  } }'
head -c $((big_mib << 20)) <(openssl enc -aes-128-ctr -pass pass:big -nosalt -pbkdf2 </dev/zero 2>/dev/null) \
  >"$work/in-big/big.bin"

wine_session "$template" "$work/session" || { echo "near-limits: no Wine session" >&2; exit 1; }
drive_t=$work/t
mkdir -p "$drive_t"
ln -s "$drive_t" "$WINEPREFIX/dosdevices/t:"

# run NAME ZVPACK-OPTIONS...: builds, runs silently, compares, reports.
run() {
  local name=$1 pkg=$work/$1.exe start end pid hwm=0 v code
  shift
  "$zvpack" build -o "$pkg" --stub "$stub" --destination "T:\\$name" --keep-folders "$@" >/dev/null ||
    { echo "$name: zvpack build failed"; failed=1; return; }
  rm -rf "${drive_t:?}/$name"
  start=$(date +%s.%N)
  wine "$pkg" /s </dev/null >/dev/null 2>&1 &
  pid=$!
  # The stub's own Linux process carries the package's path on its command line.
  while kill -0 "$pid" 2>/dev/null; do
    for p in $(ps -eo pid=,args= | awk -v exe="$pkg" 'index($0, exe) && !/ wine / { print $1 }'); do
      v=$(awk '/^VmHWM:/ { print $2 }' "/proc/$p/status" 2>/dev/null)
      [ -n "$v" ] && [ "$v" -gt "$hwm" ] && hwm=$v
    done
    sleep 0.2
  done
  wait "$pid"
  code=$?
  end=$(date +%s.%N)
  local same=ok
  diff -rq "$drive_t/$name" "$work/in-$name" >/dev/null 2>&1 || { same="FILES DIFFER"; failed=1; }
  [ "$code" = 0 ] || failed=1
  printf '%-6s %10s bytes  exit %s  %6.1f s  peak working set %s KiB  %s\n' "$name" "$(stat -c %s "$pkg")" \
    "$code" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" "$hwm" "$same"
  rm -f "$pkg"
}

run many --compress mszip "$work/in-many"
run big --compress none "$work/in-big"
exit $failed
