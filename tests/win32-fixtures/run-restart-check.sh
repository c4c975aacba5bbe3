#!/usr/bin/env bash
# Runs restart_check.exe (the clean-up's staging-tree removal and wininit.ini fallback) in a Wine
# prefix of its own.
#   run-restart-check.sh --exe restart_check.exe --template DIR --work DIR
# Exit code: 0 pass, 1 fail, 77 skipped (the Win32 build's restart_check.exe is not there).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
exe="" template="" work=""
while [ $# -gt 0 ]; do
  case $1 in
    --exe) exe=$2 ;;
    --template) template=$2 ;;
    --work) work=$2 ;;
    *) echo "run-restart-check: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2 || { echo "run-restart-check: $1 needs a value" >&2; exit 2; }
done
[ -f "$exe" ] || { echo "SKIP: '$exe' is not built"; exit 77; }
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
wine_session "$template" "$work" || { echo "FAIL: no Wine session"; exit 1; }
wine "$exe" </dev/null >"$work/check.out" 2>&1
rc=$?
cat "$work/check.out"
[ "$rc" = 0 ] && grep -q 'all passed' "$work/check.out"
