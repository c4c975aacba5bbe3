#!/usr/bin/env bash
# Guards scripts/check-layers.sh: on a copy of the source tree it passes, and each deliberate fault
# below (one a row: where it goes, what is added, what the check must say) makes it fail with that
# message; the copy is restored between rows.
#   check-layers-selftest.sh CHECK SRC WORK
set -uo pipefail
check=$1 src=$2 work=$3
cases=(
  # file | line added at the top | expected output
  "extract/extraction_driver.cpp|#include \"run_sequence.h\"|includes run_sequence.h from startup/, which is not below extract/"
  "base/texts.cpp|#include \"file_notifications.h\"|includes file_notifications.h from extract/, which is not below base/"
  "extract/piece_staging.h|#  include \"wizard_frame.h\"|includes wizard_frame.h from wizard/, which is not below extract/"
  "wizard/wizard_frame.cpp|#include \"switches.h\"|includes switches.h from startup/, which is not below wizard/"
  "cabinet/cabinet_reader.cpp|#include \"header_layout.h\"|includes header_layout.h from format/, which is not below cabinet/"
  "format/crc32.cpp|#include \"run_state.h\"|includes run_state.h from base/, which is not below format/"
  "resources/zvsfx.rc|#include \"run_state.h\"|includes run_state.h from base/, which is not below resources/"
  # a loop: texts.cpp gets the way back (below)
  "base/path_routines.cpp|#include \"texts.h\"|units that include each other:"
)
fail=0
reset() { rm -rf "$work" && mkdir -p "$work" && cp -r "$src" "$work/src"; }
reset
out=$("$check" "$work/src") || { echo "FAIL: the unchanged tree does not pass:"; echo "$out"; fail=1; }
for row in "${cases[@]}"; do
  IFS='|' read -r file line expected <<<"$row"
  reset
  printf '%s\n' "$line" | cat - "$work/src/$file" >"$work/new" && mv "$work/new" "$work/src/$file"
  [[ $expected == units* ]] && printf '#include "path_routines.h"\n' >>"$work/src/base/texts.cpp"
  out=$("$check" "$work/src"); rc=$?
  if [ "$rc" != 1 ] || ! grep -qF "$expected" <<<"$out"; then
    echo "FAIL: $file + $line: exit $rc, output:"; echo "$out"; fail=1
  fi
done
# Two headers of one name in different folders.
reset
cp "$work/src/base/texts.h" "$work/src/extract/texts.h"
out=$("$check" "$work/src")
grep -q "header name also stands in" <<<"$out" || { echo "FAIL: a doubled header name passes: $out"; fail=1; }
# A folder that is no layer.
reset
mkdir "$work/src/extras" && echo '#include "run_state.h"' >"$work/src/extras/x.cpp"
out=$("$check" "$work/src")
grep -q "has no place among the layers" <<<"$out" || { echo "FAIL: an unknown folder passes: $out"; fail=1; }
rm -rf "$work"
[ "$fail" = 0 ] && echo "check-layers: every fault found"
exit "$fail"
