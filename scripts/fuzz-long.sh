#!/usr/bin/env bash
# make fuzz: runs every libFuzzer target of the host build for SECONDS each, keeping its corpus in
# the build tree between runs.
set -euo pipefail
build=$1 seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
while IFS= read -r fuzzer; do
  name=$(basename "$fuzzer")
  area=$(basename "$(dirname "$fuzzer")")
  echo "== $name ($seconds s)"
  "$root/fuzz/run-fuzzer.sh" "$fuzzer" "$(dirname "$fuzzer")/$name-corpus" "$seconds" \
    "$root/fuzz/$area/seeds" || status=1
done < <(find "$build/fuzz" -type f -name '*_fuzzer' -perm -u+x | sort)
exit $status
