#!/usr/bin/env bash
# Guards the GUI test tooling itself, without the stub: that uidriver finds windows by caption, class,
# process and a control they hold, prints controls with their exact state, the focus, the default
# button, the shown page and progress bars, reads the screen's pixels at the right place in every kind
# of coordinates, presses, clicks and types into the right controls, refuses disabled ones, waits for
# conditions and times out instead of hanging, reports exit codes, and that the locking trick of the
# e2e cases (start suspended, open the exe without sharing, resume) makes a program's open of its own
# file fail. The target is uitarget.exe, built beside uidriver.exe.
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
# the lines it printed (every wanted line must appear, in order; a wanted line that starts with ~ is an
# extended regular expression for the whole line, for values that depend on fonts or handles).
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
    if [ "${line:0:1}" = "~" ]; then
      n=$(tail -n +$((at + 1)) "$work/$name.out" | grep -n -x -E -m1 -- "${line:1}" | cut -d: -f1)
    else
      n=$(tail -n +$((at + 1)) "$work/$name.out" | grep -n -x -F -m1 -- "$line" | cut -d: -f1)
    fi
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

# Typing goes in character by character at the caret; a paste inserts the clipboard's text there.
check type_and_paste 0 "ab" "abcd" "exit${TAB}255" -- \
  start "$T dialog" wait "title=Target Dialog" type 101 ab text 101 paste 101 cd text 101 kill waitexit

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

# A wizard-like frame walked from its first page to Finish: the page shown and every page with its
# ids, the focus following typing, a click and the page change, the default button moving from Next to
# Finish, Back disabled, Next hidden, the bar and the status line waited for while a timer moves them,
# pixels of the painted header (white, a red square at client 4,4-20,20, control 1003 all blue), and
# Enter on the focused Finish ending the frame with 12325.
check frame_walk 0 \
  "~page${TAB}[0-9a-fA-F]+${TAB}201${TAB}1${TAB}1100,1101,1102${TAB}" \
  "~page${TAB}[0-9a-fA-F]+${TAB}201${TAB}1${TAB}1100,1101,1102${TAB}" \
  "~page${TAB}[0-9a-fA-F]+${TAB}202${TAB}0${TAB}1201,1202${TAB}" \
  "focus${TAB}1101${TAB}Edit${TAB}" \
  "default${TAB}12324${TAB}12324" \
  "state${TAB}12323${TAB}Button${TAB}0${TAB}1${TAB}-${TAB}< &Back" \
  "focus${TAB}1101${TAB}Edit${TAB}typed" \
  "~click${TAB}[0-9]+${TAB}[0-9]+${TAB}1102${TAB}Button" \
  "state${TAB}1102${TAB}Button${TAB}1${TAB}1${TAB}1${TAB}&Agree" \
  "pixel${TAB}10${TAB}10${TAB}ff0000" "pixel${TAB}0${TAB}0${TAB}ffffff" "pixel${TAB}19${TAB}19${TAB}ff0000" \
  "pixel${TAB}20${TAB}20${TAB}ffffff" \
  "colours${TAB}16${TAB}16${TAB}1" "colour${TAB}ff0000${TAB}256" \
  "~colours${TAB}[0-9]+${TAB}[0-9]+${TAB}1" "~colour${TAB}0000ff${TAB}[0-9]+" \
  "pixel${TAB}0${TAB}0${TAB}0000ff" \
  "~click${TAB}[0-9]+${TAB}[0-9]+${TAB}12324${TAB}Button" \
  "state${TAB}1201${TAB}msctls_progress32${TAB}1${TAB}1${TAB}-${TAB}" \
  "~state${TAB}1202${TAB}Static${TAB}1${TAB}1${TAB}-${TAB}file [0-9]\.txt" \
  "state${TAB}1202${TAB}Static${TAB}1${TAB}1${TAB}-${TAB}done" \
  "progress${TAB}1201${TAB}100${TAB}0${TAB}100" \
  "state${TAB}12324${TAB}Button${TAB}0${TAB}0${TAB}-${TAB}&Next >" \
  "state${TAB}12325${TAB}Button${TAB}1${TAB}1${TAB}-${TAB}Finish" \
  "state${TAB}12325${TAB}Button${TAB}1${TAB}1${TAB}-${TAB}Finish" \
  "default${TAB}12325${TAB}12325" \
  "~page${TAB}[0-9a-fA-F]+${TAB}202${TAB}1${TAB}1201,1202${TAB}" \
  "exit${TAB}12325" -- \
  start "$T frame" wait "title=Target Frame" has=1101 settle page pages focus default state 12323 \
  settext 1101 typed focus click id=1102 until 1102 checked=1 \
  pixel 10 10 pixel 0 0 pixel 19 19 pixel 20 20 colours 4 4 16 16 colours id=1003 pixel id=1003 0 0 \
  shot "$(winpath "$work/frame.bmp")" shot "$(winpath "$work/square.bmp")" 4 0 16 10 \
  click id=12324 until 1201 visible until 1201 pos\>=30 until 1202 "text~^file [0-9]\.txt$" \
  until 1202 text=done progress 1201 state 12324 until 12325 focused until 12325 default default page \
  shot "$(winpath "$work/frame-end.bmp")" key Return waitabsent "title=Target Frame" waitexit
# The region saved top row first (white rows 0-3 above the red square), as a 16 x 10 BMP of two colours.
square=$(convert "$work/square.bmp" -format '%w %h %k %[hex:p{0,0}] %[hex:p{0,9}]' info: 2>&1)
if [ "$square" = "16 10 2 FFFFFF FF0000" ]; then passed=$((passed + 1)); else
  failed=$((failed + 1)); echo "FAIL region shot: '$square', want '16 10 2 FFFFFF FF0000'"
fi

# Every origin names the same screen pixel: the red square at client 10,10 read through the screen
# and the window frame, and control 1003's top-left read through the client area.
wine "$work/uitarget.exe" frame </dev/null >"$work/frame.out" 2>&1 &
check frame_rects 0 "~rect${TAB}client${TAB}-?[0-9]+${TAB}-?[0-9]+${TAB}[0-9]+${TAB}[0-9]+" \
  "~rect${TAB}window${TAB}-?[0-9]+${TAB}-?[0-9]+${TAB}[0-9]+${TAB}[0-9]+" \
  "~rect${TAB}1003${TAB}[0-9]+${TAB}[0-9]+${TAB}[0-9]+${TAB}[0-9]+" -- \
  wait "title=Target Frame" rect client rect window rect 1003
read -r cx cy < <(awk -F'\t' '$1 == "rect" && $2 == "client" { print $3, $4 }' "$work/frame_rects.out")
read -r wx wy < <(awk -F'\t' '$1 == "rect" && $2 == "window" { print $3, $4 }' "$work/frame_rects.out")
read -r bx by < <(awk -F'\t' '$1 == "rect" && $2 == "1003" { print $3, $4 }' "$work/frame_rects.out")
check frame_origins 0 "pixel${TAB}$((cx + 10))${TAB}$((cy + 10))${TAB}ff0000" \
  "pixel${TAB}$((cx - wx + 10))${TAB}$((cy - wy + 10))${TAB}ff0000" "pixel${TAB}${bx}${TAB}${by}${TAB}0000ff" -- \
  attach exe=uitarget.exe pixel screen $((cx + 10)) $((cy + 10)) pixel window $((cx - wx + 10)) $((cy - wy + 10)) \
  pixel client "$bx" "$by"

# Conditions that do not come are timeouts (1), as are missing controls, pages and screen points;
# malformed actions are usage errors (2). The frame from above stays open for all of them.
start=$(date +%s)
check until_timeout 1 -- attach exe=uitarget.exe timeout 1 until 12323 enabled
check until_missing 1 -- attach exe=uitarget.exe timeout 1 until 999 visible
check until_bad_condition 2 -- attach exe=uitarget.exe until 1101 bogus
check wait_has_timeout 1 -- timeout 1 wait exe=uitarget.exe has=999
check waitabsent_timeout 1 -- timeout 1 waitabsent exe=uitarget.exe
check waitpixel_timeout 1 -- attach exe=uitarget.exe timeout 1 waitpixel 10 10 00ff00
check waitpixel_bad_colour 2 -- attach exe=uitarget.exe waitpixel 10 10 red
check progress_not_a_bar 1 -- attach exe=uitarget.exe progress 1101
check until_pos_not_a_bar 1 -- attach exe=uitarget.exe timeout 20 until 1101 pos\>=1
check pixel_off_screen 1 -- attach exe=uitarget.exe pixel screen 5000 5000
check pixel_no_point 2 -- attach exe=uitarget.exe pixel
check region_empty 2 -- attach exe=uitarget.exe colours 0 0 0 5
check rect_missing 1 -- attach exe=uitarget.exe rect 999
check frame_cancel 0 "exit${TAB}2" -- attach exe=uitarget.exe key Escape waitexit
[ $(($(date +%s) - start)) -lt 30 ] || { failed=$((failed + 1)); echo "FAIL timeouts took too long"; }

# A message box has no page; Tab moves the focus from Yes to No, which No then answers.
check box_focus 1 "focus${TAB}6${TAB}Button${TAB}&Yes" "focus${TAB}7${TAB}Button${TAB}&No" \
  "state${TAB}7${TAB}Button${TAB}1${TAB}1${TAB}-${TAB}&No" -- \
  start "$T ask Focus Moves" wait title=Focus focus key Tab focus until 7 focused page
check box_focus_answer 0 "exit${TAB}7" -- attach title=Focus answer 7 waitexit

for f in box dialog frame frame-end; do convert "$work/$f.bmp" "$artifacts/uidriver_selftest-$f.png" 2>/dev/null; done
echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
