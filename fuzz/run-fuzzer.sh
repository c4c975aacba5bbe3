#!/usr/bin/env bash
# run-fuzzer.sh FUZZER CORPUS_DIR SECONDS [SEED_DIR]: a short libFuzzer run for the test suite.
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=$3 seeds=${4:-}
mkdir -p "$corpus"
[ -n "$seeds" ] && [ -d "$seeds" ] && cp -n "$seeds"/* "$corpus"/ 2>/dev/null || true
exec "$fuzzer" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$corpus"
