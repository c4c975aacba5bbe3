#!/usr/bin/env bash
# A section of make bench: the time from starting a package (double-click, no question) until its
# first wizard page is visible under Wine, against the time Wine takes to start a trivial dialog
# program (the test driver's target, showing one dialog) and show its window. Both are measured in
# the same Wine session, alternately, RUNS times each; medians are printed. Each time is taken around
# one run of the test driver (start, wait for the window, end the program), from which the driver's
# own start-up (its median alone) is subtracted.
#
#   bench-wizard-start.sh WORK_DIR
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=wine-env.sh
source "$root/scripts/wine-env.sh"
build=$(zv_build_dir)
work=${1:-$build/bench/wizard-start}
runs=${RUNS:-7}
zvpack=$build/host/tools/zvpack/zvpack
[ -x "$zvpack" ] || zvpack=$build/bench/tools/zvpack/zvpack
stub=$build/win32/src/zvsfx.exe
uidriver=$build/win32/tests/uidriver/uidriver.exe
target=$build/win32/tests/uidriver/uitarget.exe
for f in "$zvpack" "$stub" "$uidriver" "$target"; do
  [ -f "$f" ] || { echo "bench-wizard-start: $f is not built" >&2; exit 1; }
done
mkdir -p "$work"
"$zvpack" build -o "$work/first-page.exe" --stub "$stub" --title "Bench" --destination '%6%\ZentrovarBench' \
  "$root/examples/hello" >/dev/null

wine_session "$(wine_default_template)" "$work/wine"
pkg=$(winpath "$work/first-page.exe")
tgt=$(winpath "$target")

seconds() { # seconds ACTIONS...: wall time of one driver run
  local t0 t1
  t0=$(date +%s.%N)
  wine "$uidriver" "$@" >/dev/null 2>&1 || echo "bench-wizard-start: a run failed" >&2
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

driver=() wizard=() trivial=()
seconds echo warm >/dev/null
for _ in $(seq "$runs"); do
  driver+=("$(seconds echo x)")
  trivial+=("$(seconds timeout 30 start "\"$tgt\" dialog" wait exe=uitarget.exe class=#32770 kill)")
  wizard+=("$(seconds timeout 30 start "$pkg" wait exe=first-page.exe class=#32770 'title~ - ' kill)")
done
d=$(printf '%s\n' "${driver[@]}" | median)
w=$(printf '%s\n' "${wizard[@]}" | median)
t=$(printf '%s\n' "${trivial[@]}" | median)
echo "== time to the first window under Wine, median of $runs (driver start-up of ${d}s subtracted)"
printf '  trivial dialog program:  %.3f s\n' "$(echo "$t - $d" | bc -l)"
printf '  package, first wizard page: %.3f s\n' "$(echo "$w - $d" | bc -l)"
printf '  ratio: %.2f (goal: at most 1.5)\n' "$(echo "($w - $d) / ($t - $d)" | bc -l)"
