#!/usr/bin/env bash
# Packages near the stub's 32-bit limits, run silently under Wine: one of many small files and one of a
# single large file. Checks that every file arrives intact and reports, per package, the run's time
# and the stub's peak working set (VmHWM of its Wine process), which must not grow with the package.
# With --uidriver, the package of many files also runs in the wizard while a driver samples its progress
# bar: within one piece the position never goes back, it never passes the bar's maximum, and when the
# finish page shows, the bar stands at its maximum.
# A measurement to run by hand (minutes, gigabytes of disk), not part of make test.
#
#   near-limits.sh --stub zvsfx.exe --zvpack zvpack [--uidriver uidriver.exe] [--template DIR]
#                  [--work DIR] [--files N] [--big-mib N] [--only many,big,bar]
#                  (defaults: 100000 files, 1024 MiB, every run)
# Exit code: 0 every package extracted intact, 1 otherwise, 2 usage.
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
stub="" zvpack="" uidriver="" template="" work="" files=100000 big_mib=1024 only=""
while [ $# -gt 0 ]; do
  case $1 in
    --stub) stub=$2 ;;
    --zvpack) zvpack=$2 ;;
    --uidriver) uidriver=$2 ;;
    --only) only=$2 ;;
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
wanted() { [ -z "$only" ] || [[ ,$only, == *,$1,* ]]; }

# Inputs: WORK/in-many (N files of 20 to 120 bytes in folders of 1000) and WORK/in-big (one file). A
# cabinet holds at most 65,535 files: the many files go into pieces of at most 2 MiB.
rm -rf "$work/in-many" "$work/in-big" && mkdir -p "$work/in-many" "$work/in-big"
awk -v n="$files" -v dir="$work/in-many" 'BEGIN {
  for (i = 0; i < n; ++i) {
    d = sprintf("%s/d%03d", dir, int(i / 1000)); if (i % 1000 == 0) system("mkdir -p " d)
    f = sprintf("%s/f%06d.txt", d, i); printf "%0*d\n", 20 + i % 100, i > f; close(f)
  } }'
wanted big && head -c $((big_mib << 20)) <(openssl enc -aes-128-ctr -pass pass:big -nosalt -pbkdf2 </dev/zero 2>/dev/null) \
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

# bar: the package of many files in the wizard (its first page is the progress page); the bar is read
# every two seconds or so, and once more when the finish page shows.
bar() {
  local pkg=$work/bar.exe samples=$work/bar-samples.txt pid line start end
  "$zvpack" build -o "$pkg" --stub "$stub" --destination 'T:\bar' --keep-folders --compress mszip \
    --max-piece 2M "$work/in-many" >/dev/null || { echo "bar: zvpack build failed"; failed=1; return; }
  rm -rf "${drive_t:?}/bar"
  : >"$samples"
  start=$(date +%s.%N)
  wine "$pkg" </dev/null >/dev/null 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    line=$(wine "$uidriver" timeout 2 wait class=#32770 exe=bar.exe progress 1008 \
      wait class=#32770 exe=bar.exe has=133 echo finish </dev/null 2>/dev/null | tr -d '\r')
    grep '^progress' <<<"$line" >>"$samples"
    grep -qx finish <<<"$line" || continue
    # The finish page: the bar's last position, then Finish.
    wine "$uidriver" timeout 5 wait class=#32770 exe=bar.exe has=133 progress 1008 press 12325 </dev/null \
      2>/dev/null | tr -d '\r' | sed 's/^progress/final/' | grep '^final' >>"$samples"
    break
  done
  wait "$pid"
  local code=$?
  end=$(date +%s.%N)
  local same=ok verdict
  diff -rq "$drive_t/bar" "$work/in-many" >/dev/null 2>&1 || { same="FILES DIFFER"; failed=1; }
  # Fields: progress ID pos min max. A new maximum starts a piece; within one the position only grows.
  verdict=$(awk '
    $1 == "progress" { if ($5 != max) { max = $5; last = -1; pieces++ }
                       if ($3 < last) bad = bad " back:" last ">" $3
                       if ($3 > $5 || $3 < $4) bad = bad " outside:" $3
                       last = $3; n++ }
    $1 == "final" { final = $3 "/" $5; if ($3 != $5) bad = bad " final:" $3 "/" $5 }
    END { if (final == "") bad = bad " no-final"
          printf "%d samples, %d bar ranges, final %s, %s", n, pieces, final, bad == "" ? "monotonic" : "BAD" bad }' "$samples")
  [[ $verdict == *BAD* ]] && failed=1
  [ "$code" = 0 ] || failed=1
  printf '%-6s exit %s  %6.1f s  %s  %s\n' bar "$code" "$(awk -v a="$start" -v b="$end" 'BEGIN { print b - a }')" \
    "$verdict" "$same"
  rm -f "$pkg"
}

wanted many && run many --compress mszip --max-piece 2M "$work/in-many"
wanted big && run big --compress none "$work/in-big"
if [ -n "$uidriver" ] && wanted bar; then bar; fi
exit $failed
