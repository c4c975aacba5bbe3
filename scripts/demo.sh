#!/usr/bin/env bash
# make demo: packs the bundled example with zvpack and runs the package under Wine (on a private
# X display), printing every window it shows and its exit code.
set -euo pipefail
zvpack=$1 stub=$2
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "$(dirname "$zvpack")/../.." && pwd)
uidriver=$root/build/win32/tests/uidriver/uidriver.exe
work=$(mktemp -d /tmp/zv-demo.XXXXXX)

echo "== packing examples/hello"
"$zvpack" build -o "$work/hello.exe" --stub "$stub" --title "Zentrovar demo" \
  --prompt "Unpack the Zentrovar demo package?" --licence "$root/examples/hello/licence.txt" \
  --destination '%6%\ZentrovarDemo' "$root/examples/hello"
ls -l "$work/hello.exe"

# shellcheck source=wine-env.sh
source "$root/scripts/wine-env.sh"
wine_session "$build/wine-template" "$work/wine"
wine_on_exit "rm -rf '$work'"

run() { # run LABEL ARGS...: starts the package, answers every window it shows, prints the exit code
  local label=$1
  shift
  echo "== $label"
  wine "$uidriver" start "$(winpath "$work/hello.exe") $*" timeout 10 \
    wait exe=hello.exe dump answer 6 \
    timeout 5 wait exe=hello.exe dump answer 1 \
    waitexit 2>&1 || true
  echo
}
run "started without switches (the question is answered Yes, then every message OK)"
run "started silently" /s
