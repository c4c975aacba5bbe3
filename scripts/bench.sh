#!/usr/bin/env bash
# make bench: every speed and size comparison of the project, ours against a peer, printed at the end
# as one table (also written to BUILD/bench-table.md). See docs/performance.md.
#
#   scripts/bench.sh BUILD [NAME=STUB.exe ...]
#
# BUILD is the release build with the benchmarks (build/bench). Each NAME=STUB.exe is run silently
# under Wine by scripts/bench-stub.sh (the first, or build/win32's stub, is the one in the table).
# Knobs: RUNS (rounds of every interleaved comparison, default 5), ENCODER_RUNS (default RUNS),
# BENCH_QUICK=1 (2 rounds, small inputs: checks the script), BENCH_ONLY (a comma list of
# extraction, decode, encoders; default all three), BENCH_WINE=0 (no Wine parts), BENCH_WORK (inputs,
# cabinets and results; default BUILD/bench-work, or BUILD/bench-work-quick in quick mode).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: bench.sh BUILD [NAME=STUB.exe ...]}" && pwd)
shift
stubs=("$@")
[ ${#stubs[@]} -gt 0 ] || stubs=("stub=$here/../build/win32/src/zvsfx.exe")
quick=${BENCH_QUICK:-0}
suffix=""
[ "$quick" = 0 ] || suffix=-quick
export RUNS=${RUNS:-$([ "$quick" = 0 ] && echo 5 || echo 2)} BENCH_QUICK=$quick
work=${BENCH_WORK:-$build/bench-work$suffix}
mkdir -p "$work"
work=$(cd "$work" && pwd) # Wine is given absolute paths
echo "== make bench: RUNS=$RUNS, work in $work, load: $(cut -d' ' -f1-3 /proc/loadavg)"

python3 "$here/bench-table.py" inputs "$build" "$work"
python3 "$here/bench-table.py" measure "$build" "$work"

table_args=("stub=${stubs[0]#*=}" "out=$build/bench-table.md")
if [ "${BENCH_WINE:-1}" != 0 ]; then
  BENCH_WORK=$work/stub "$here/bench-stub.sh" "$build" "${stubs[@]}"
  "$here/bench-wizard-start.sh" "$work/wizard-start" "$build/wine-template" "$work/results/wizard.json"
  table_args+=("stub-results=$work/stub/results" "stub-inputs=$(ls -d "$work"/stub/inputs-*[0-9] | head -n1)"
    "wizard=$work/results/wizard.json")
fi
echo
python3 "$here/bench-table.py" table "$build" "$work" "${table_args[@]}"
