#!/usr/bin/env bash
# A section of make bench: the time from starting a package (double-click, no question) until its
# first wizard page is visible under Wine, against the time Wine takes to start a trivial dialog
# program (the test driver's target, showing one dialog) and show its window. Both are measured in
# the same Wine session, alternately, RUNS times each; medians are printed. Each time is taken around
# one run of the test driver (start, wait for the window, end the program), from which the driver's
# own start-up (its median alone) is subtracted.
#
#   bench-wizard-start.sh WORK_DIR [WINE_TEMPLATE [RESULTS.json]]
#
# WINE_TEMPLATE defaults to the host build's; RESULTS.json, when given, receives every time measured.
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

wine_session "${2:-$(wine_default_template)}" "$work/wine"
pkg=$(winpath "$work/first-page.exe")
tgt=$(winpath "$target")

# One driver run starts each program RUNS times, alternately, and marks the moments around each start
# and wait with an echo; the time between the marks is taken as each line reaches this script, so
# the driver's own start-up does not count.
python3 - "$uidriver" "$tgt" "$pkg" "$runs" "${3:-}" <<'PY'
import json, statistics, subprocess, sys, time
driver, target, package, runs, results = sys.argv[1], sys.argv[2], sys.argv[3], int(sys.argv[4]), sys.argv[5]
actions = ['timeout', '30']
for i in range(runs):
    actions += ['echo', 'begin trivial', 'start', '"%s" dialog' % target, 'wait', 'exe=uitarget.exe',
                'class=#32770', 'echo', 'shown trivial', 'kill']
    actions += ['echo', 'begin package', 'start', package, 'wait', 'exe=first-page.exe', 'class=#32770',
                'title~ - ', 'echo', 'shown package', 'kill']
p = subprocess.Popen(['wine', driver] + actions, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
began, times = {}, {'trivial': [], 'package': []}
for line in p.stdout:
    now = time.monotonic()
    words = line.split()
    if len(words) == 2 and words[0] == 'begin':
        began[words[1]] = now
    elif len(words) == 2 and words[0] == 'shown' and words[1] in began:
        times[words[1]].append(now - began.pop(words[1]))
p.wait()
if len(times['trivial']) != runs or len(times['package']) != runs:
    sys.exit('bench-wizard-start: a run failed (%d and %d of %d measured)' % (len(times['trivial']), len(times['package']), runs))
if results:
    with open(results, 'w') as f:
        json.dump(times, f)
t, w = statistics.median(times['trivial']), statistics.median(times['package'])
print('== time from start to the first window under Wine, median of %d' % runs)
print('  trivial dialog program:     %.3f s (min %.3f, max %.3f)' % (t, min(times['trivial']), max(times['trivial'])))
print('  package, first wizard page: %.3f s (min %.3f, max %.3f)' % (w, min(times['package']), max(times['package'])))
print('  ratio: %.2f (goal: at most 1.5)' % (w / t))
PY
