#!/usr/bin/env bash
# make demo: packs the bundled example with zvpack and runs the package under Wine (on a private
# X display), printing every window it shows and its exit code. The programs come from the build tree
# BUILD (the Makefile's; default build), made by `make host`.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# shellcheck source=wine-env.sh
source "$root/scripts/wine-env.sh"
build=$(zv_build_dir)
zvpack=$build/host/tools/zvpack/zvpack
stub=$build/win32/src/zvsfx.exe
uidriver=$build/win32/tests/uidriver/uidriver.exe
for f in "$zvpack" "$stub" "$uidriver"; do
  [ -f "$f" ] || { echo "demo: $f is not built (make host BUILD=${BUILD:-build})" >&2; exit 1; }
done
work=$build/host/demo
rm -rf "$work/hello.exe" && mkdir -p "$work"

echo "== packing examples/hello/project.ini"
"$zvpack" build "$root/examples/hello/project.ini" -o "$work/hello.exe" --stub "$stub"
ls -l "$work/hello.exe"

wine_session "$(wine_default_template)" "$work/wine"

describe() { # describe EXIT_CODE: what the exit code means
  case $1 in
    0) echo "exit code 0: the run ended normally" ;;
    *) echo "exit code $1" ;;
  esac
}
run() { # run LABEL ACTIONS...: starts the package through uidriver, prints what it shows and its exit code
  local label=$1 out
  shift
  echo "== $label"
  out=$(wine "$uidriver" "$@" 2>&1) || true
  echo "$out" | sed 's/^/   /'
  describe "$(echo "$out" | awk -F'\t' '$1 == "exit" { print $2 }' | tail -n1)"
  echo
}
exe=$(winpath "$work/hello.exe")
# The double-click path: the question, then the wizard walked through the test driver page by page
# (welcome, licence accepted, destination, progress, finish), a screenshot of each page and a check
# that no text on it is a placeholder. The demo's few small files are unpacked in a blink: the
# progress page shows too briefly for a screenshot, and `visited` checks that it was shown.
echo "== started normally (double-click): the package asks its question, the demo answers Yes and walks the wizard"
shots=$work/screenshots
rm -rf "$shots" && mkdir -p "$shots"
rm -f "$work"/shot-*.bmp
steps="box Zentrovar demo => Unpack the Zentrovar demo package? [answer 6]"
steps+=" ;; page 1000 ;; placeholders ;; next"
steps+=" ;; page 1001 ;; placeholders ;; press 121 ;; shot accepted ;; next"
steps+=" ;; page 1002 ;; placeholders ;; next"
steps+=" ;; page 1006 ;; placeholders ;; visited 1000 1001 1002 1005 1006 ;; finish"
python3 "$root/tests/e2e/wizard_steps.py" "uidriver=$uidriver" "exe=$work/hello.exe" "case=demo" "work=$work" \
  "artifacts=$shots" "steps=$steps" |
  sed 's/^/   /' || echo "   (the walk did not finish; the lines above say why)"
wine_keep_screenshots "$work" "$shots" wizard
echo "   screenshots of the wizard's pages:"
"$root/scripts/list-screenshots.sh" "$shots" | sed 's/^/     /'
echo
run "started normally and answered No: nothing is unpacked" \
  start "$exe" timeout 10 wait exe=hello.exe dump answer 7 waitexit
run "started silently with /s: no question, no windows, the files go to %6%\\ZentrovarDemo again" start "$exe /s" waitexit
dest="$WINEPREFIX/drive_c/users/$(id -un)/Temp/ZentrovarDemo"
echo "== extracted into C:\\users\\$(id -un)\\Temp\\ZentrovarDemo:"
ls -l "$dest" 2>/dev/null | sed 's/^/   /'
[ -f "$dest/readme.txt" ] && sed 's/^/   | /' "$dest/readme.txt"
