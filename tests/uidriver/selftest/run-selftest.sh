#!/usr/bin/env bash
# Guards the GUI test tooling itself, without the stub: that uidriver finds windows by caption, class
# and process, prints controls with their exact state, presses and types into the right controls,
# refuses disabled ones, times out instead of hanging, reports exit codes, and that the locking trick
# of the e2e cases (start suspended, open the exe without sharing, resume) makes a program's open of
# its own file fail. The target is uitarget.exe, built beside uidriver.exe.
#
# Usage: run-selftest.sh UIDRIVER.exe UITARGET.exe TEMPLATE-DIR WORK-DIR [ARTIFACTS-DIR]
set -uo pipefail
[ $# -ge 4 ] || { echo "usage: $0 UIDRIVER UITARGET TEMPLATE WORK [ARTIFACTS]" >&2; exit 2; }
driver=$1 target=$2 template=$3 work=$4 artifacts=${5:-$4}
for f in "$driver" "$target"; do
  [ -f "$f" ] || { echo "SKIP uidriver_selftest: '$f' is not built"; exit 77; }
done
root=$(cd "$(dirname "$0")/../../.." && pwd)
# shellcheck source=../../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
mkdir -p "$work" "$artifacts"
rm -rf "${work:?}/prefix"
wine_session "$template" "$work" || { echo "FAIL uidriver_selftest: no Wine session"; exit 1; }
cp "$target" "$work/uitarget.exe"
T=$(winpath "$work/uitarget.exe")
T_ESCAPED=$(sed 's/\\/\\\\/g' <<<"$T")
TAB=$'\t'
passed=0 failed=0

# check NAME WANT-RC WANT-LINES... -- DRIVER-ACTIONS...: runs uidriver and compares its exit code and
# the lines it printed (every wanted line must appear, in order).
check() {
  local name=$1 want_rc=$2
  shift 2
  local want=()
  while [ "$1" != -- ]; do want+=("$1"); shift; done
  shift
  timeout 60 wine "$driver" timeout 10 "$@" </dev/null >"$work/$name.out" 2>"$work/$name.err"
  local rc=$? problems=""
  [ "$rc" = "$want_rc" ] || problems+="uidriver exit $rc, want $want_rc; "
  local line at=0 n
  for line in "${want[@]}"; do
    n=$(tail -n +$((at + 1)) "$work/$name.out" | grep -n -x -F -m1 -- "$line" | cut -d: -f1)
    if [ -z "$n" ]; then problems+="missing line '$line'; "; else at=$((at + n)); fi
  done
  if [ -z "$problems" ]; then
    passed=$((passed + 1))
    echo "PASS $name"
  else
    failed=$((failed + 1))
    echo "FAIL $name: $problems"
    echo "--- stdout"; cat "$work/$name.out"; echo "--- stderr"; cat "$work/$name.err"
    import -window root "$artifacts/uidriver_selftest-$name.png" 2>/dev/null
    wineserver -k; wine wineboot </dev/null >/dev/null 2>&1 # a clean desktop for the next check
  fi
}

# A message box: caption line, its text as control 65535, OK as 1; answered by pressing OK.
check message_box 0 \
  "caption${TAB}#32770${TAB}1${TAB}1${TAB}-${TAB}Hello" \
  "1${TAB}Button${TAB}1${TAB}1${TAB}-${TAB}OK" \
  "65535${TAB}Static${TAB}1${TAB}1${TAB}-${TAB}World, two  spaces" \
  "exit${TAB}1" -- \
  start "$T box Hello \"World, two  spaces\"" wait class=#32770 title=Hello dump \
  shot "$(winpath "$work/box.bmp")" press 1 waitgone waitexit

# Two boxes with the same caption: waitgone keeps the second wait from finding the first box again;
# a Yes/No answered No gives 7.
check answers_in_order 0 \
  "65535${TAB}Static${TAB}1${TAB}1${TAB}-${TAB}first" \
  "65535${TAB}Static${TAB}1${TAB}1${TAB}-${TAB}second" "exit${TAB}7" -- \
  start "$T box Same first ask Same second" wait title=Same dump answer 1 waitgone \
  wait title=Same dump answer 7 waitgone waitexit

# Controls of a dialog: edit text, check and radio states, a disabled button; typing, a mnemonic key
# (alt+b selects Blue), a check box pressed, then Return for OK.
check dialog_controls 0 \
  "101${TAB}Edit${TAB}1${TAB}1${TAB}-${TAB}" \
  "102${TAB}Button${TAB}1${TAB}1${TAB}1${TAB}&Keep" \
  "103${TAB}Button${TAB}1${TAB}1${TAB}1${TAB}&Red" \
  "105${TAB}Button${TAB}0${TAB}1${TAB}-${TAB}&Never" \
  "Tab\\tand\\\\back" \
  "102${TAB}Button${TAB}1${TAB}1${TAB}0${TAB}&Keep" \
  "104${TAB}Button${TAB}1${TAB}1${TAB}1${TAB}&Blue" \
  "65535${TAB}Static${TAB}1${TAB}1${TAB}-${TAB}Tab\\tand\\\\back|drop|blue" "exit${TAB}1" -- \
  start "$T dialog" wait "title=Target Dialog" dump settext 101 "Tab${TAB}and\\back" text 101 \
  press 102 key alt+b sleep 200 dump shot "$(winpath "$work/dialog.bmp")" key Return \
  wait "title=Dialog Result" dump press 1 waitexit

# A disabled or missing control is an error, not a silent no-op; the program is then ended.
check press_disabled 1 -- start "$T dialog" wait "title=Target Dialog" press 105
check press_missing 1 -- attach exe=uitarget.exe press 999
check kill_leftover 0 "exit${TAB}255" -- attach exe=uitarget.exe kill waitexit

# A window that never comes: the wait gives up after its timeout, and a program that ends while
# being waited for is reported at once.
start=$(date +%s)
check wait_timeout 1 -- start "$T box Here Now" timeout 1 wait title=Elsewhere
check wait_gone_process 1 -- attach title=Here kill sleep 200 wait title=Here
[ $(($(date +%s) - start)) -lt 10 ] || { failed=$((failed + 1)); echo "FAIL timeouts took too long"; }

# The exe locked without sharing between creation and resume: the program's open of itself fails
# (the system's text, captioned with the path), then its own error box, exit 3.
check locked_exe 0 \
  "caption${TAB}#32770${TAB}1${TAB}1${TAB}-${TAB}$T_ESCAPED" \
  "caption${TAB}#32770${TAB}1${TAB}1${TAB}-${TAB}Target Error" "exit${TAB}3" -- \
  start-suspended "$T openself" lock "$T" resume wait class=#32770 dump press 1 waitgone \
  wait class=#32770 dump press 1 waitexit
# Without the lock the same program opens itself.
check unlocked_exe 0 "65535${TAB}Static${TAB}1${TAB}1${TAB}-${TAB}fine" "exit${TAB}1" -- \
  start "$T openself box Opened fine" wait title=Opened dump press 1 waitexit

# Started by the shell: the driver follows it by exe name; Wine passes the exit code's low byte.
wine "$work/uitarget.exe" box Shell started exit 300 </dev/null >"$work/shell.out" 2>&1 &
wp=$!
check follow_by_exe 0 "exit${TAB}300" -- wait exe=uitarget.exe class=#32770 press 1 waitexit
wait "$wp"
rc=$?
if [ "$rc" = 44 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL wine exit status $rc, want 44"; fi

for f in box dialog; do convert "$work/$f.bmp" "$artifacts/uidriver_selftest-$f.png" 2>/dev/null; done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
