# shellcheck shell=bash
# Wine and Xvfb for the tests, sourced by test scripts. Each test gets a prefix of its own (a copy of a
# template made once per build tree), its own X display and its own wineserver, so that tests run in
# parallel (ctest -j) without seeing each other's windows or files.
#
#   source scripts/wine-env.sh
#   wine_session /path/to/build/wine-template /path/to/work/dir
#   wine "$WINE_WORK/app.exe" ...            # DISPLAY, WINEPREFIX and a warm wineserver are set
#   wine_on_exit 'echo more cleanup'         # run at exit, before Wine and Xvfb are stopped
#
# wine_session installs an EXIT trap that stops the wineserver (killing whatever is left in the
# prefix), stops Xvfb and removes the prefix; scripts must not replace it (use wine_on_exit).
# ZV_KEEP_PREFIX=1 keeps the prefix for a look afterwards. ZV_WINE_VERSION=win98|winxp|win10|... makes
# every prefix report that Windows version (make winver runs the silent tables so).
#
# The e2e case runners also take their common options here (e2e_case_options, e2e_require).

export WINEDEBUG=-all TZ=UTC LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=" # no Mono or Gecko install prompts
unset WINEARCH WINESERVER WINELOADER

ZV_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# The build tree of the Makefile's BUILD (default build), relative to the project root unless absolute.
zv_build_dir() {
  local b=${BUILD:-build}
  case $b in
    /*) printf '%s' "$b" ;;
    *) printf '%s' "$ZV_ROOT/$b" ;;
  esac
}

# The Wine template prefix that the host build tree's tests make (and a run by hand reuses).
wine_default_template() {
  printf '%s' "$(zv_build_dir)/host/wine-template"
}

# Prints a message to stderr with the time since the session began.
wine_log() {
  local now
  now=$(date +%s.%N)
  awk -v a="$now" -v b="${_WINE_T0:-$now}" -v m="$*" 'BEGIN { printf "[%6.2fs] %s\n", a - b, m }' >&2
}

# The Windows name of an absolute Linux path (drive Z: is the Linux root).
winpath() {
  local p=$1
  printf 'Z:%s' "${p//\//\\}"
}

# wine_template DIR: makes the template prefix once per build tree. Parallel callers wait on a lock;
# the prefix is built aside and moved into place, so a killed build never leaves half a template.
wine_template() {
  local dir=$1 stamp version
  version=$(wine --version 2>/dev/null)
  stamp="$dir/.zv-template"
  mkdir -p "$(dirname "$dir")"
  (
    flock -w 300 9 || { echo "wine-env: timeout waiting for the template lock" >&2; exit 1; }
    [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$version" ] && exit 0
    local tmp="$dir.tmp.$$"
    rm -rf "$tmp" "$dir"
    wine_log "building the Wine template $dir ($version)"
    # No display: nothing may open a window while the template is made.
    env -u DISPLAY WINEPREFIX="$tmp" timeout 180 wineboot -i </dev/null >/dev/null 2>&1 || {
      echo "wine-env: wineboot -i failed" >&2
      WINEPREFIX="$tmp" wineserver -k 2>/dev/null
      exit 1
    }
    local d
    for d in "$tmp"/drive_c/users/*/*; do # Desktop, Documents ... link to $HOME: make them folders
      if [ -L "$d" ]; then rm "$d" && mkdir "$d"; fi
    done
    _wine_reg() { env -u DISPLAY WINEPREFIX="$tmp" timeout 60 wine reg add "$@" /f </dev/null >/dev/null 2>&1; }
    # A crash must not open winedbg's dialog; the virtual desktop draws captions and lets processes
    # end at once (no window manager runs here).
    if ! { _wine_reg 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 &&
      _wine_reg 'HKCU\Software\Wine\Explorer' /v Desktop /d Default &&
      _wine_reg 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768; }; then
      echo "wine-env: cannot write the template's registry" >&2
      WINEPREFIX="$tmp" wineserver -k 2>/dev/null
      exit 1
    fi
    WINEPREFIX="$tmp" timeout 60 wineserver -w
    echo "$version" >"$tmp/.zv-template"
    mv "$tmp" "$dir"
    wine_log "template ready"
  ) 9>"$dir.lock"
}

# start_xvfb: an X server on a free display; sets DISPLAY and XVFB_PID.
start_xvfb() {
  local f
  f=$(mktemp)
  Xvfb -displayfd 9 -screen 0 1024x768x24 -nolisten tcp -noreset 9>"$f" </dev/null >/dev/null 2>&1 &
  XVFB_PID=$!
  local _
  for _ in $(seq 100); do
    [ -s "$f" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  if [ ! -s "$f" ]; then
    rm -f "$f"
    echo "wine-env: Xvfb did not start" >&2
    return 1
  fi
  DISPLAY=":$(cat "$f")"
  export DISPLAY
  rm -f "$f"
}

# wine_prefix DIR: a fresh copy of the template in DIR with a warm wineserver. Wine's services are
# started here, with their output going nowhere, so that later runs with captured output do not wait
# for them.
#
# As root the copy is an overlay mount on the template (instant, copy-on-write; the template is never
# written); elsewhere, or with ZV_WINE_OVERLAY=0, it is a plain copy (589 MB, about a second).
wine_prefix() {
  export WINEPREFIX=$1
  _wine_prefix_remove "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  if [ "${ZV_WINE_OVERLAY:-1}" = 1 ] && [ "$(id -u)" = 0 ] && mkdir -p "$WINEPREFIX.upper" "$WINEPREFIX.work" &&
    mount -t overlay overlay -o "lowerdir=$WINE_TEMPLATE,upperdir=$WINEPREFIX.upper,workdir=$WINEPREFIX.work" \
      "$WINEPREFIX" 2>/dev/null; then
    :
  else
    rm -rf "$WINEPREFIX.upper" "$WINEPREFIX.work"
    cp -a "$WINE_TEMPLATE/." "$WINEPREFIX" || return 1
  fi
  wineserver -p </dev/null >/dev/null 2>&1 || return 1
  timeout 60 wine wineboot </dev/null >/dev/null 2>&1
  wine_report_version "${ZV_WINE_VERSION:-}"
}

# wine_temp_folder: the Linux path of the prefix's temporary folder (%TEMP%), made if missing.
wine_temp_folder() {
  local win_temp dir
  win_temp=$(wine cmd /c echo %TEMP% </dev/null 2>/dev/null | tr -d '\r')
  dir=$WINEPREFIX/dosdevices/c:/${win_temp#C:\\}
  dir=${dir//\\//}
  mkdir -p "$dir" && (cd "$dir" && pwd -P)
}

# wine_report_version VERSION: the Windows version the prefix reports to programs (Wine's names, e.g.
# win98, winxp, win10); nothing for an empty VERSION (Wine's default).
wine_report_version() {
  [ -n "$1" ] || return 0
  timeout 60 wine reg add 'HKCU\Software\Wine' /v Version /d "$1" /f </dev/null >/dev/null 2>&1 || {
    echo "wine-env: cannot set the Windows version $1" >&2
    return 1
  }
}

# Removes a prefix made by wine_prefix, mounted or copied.
_wine_prefix_remove() {
  local p=$1
  if mountpoint -q "$p" 2>/dev/null; then umount "$p" 2>/dev/null || umount -l "$p"; fi
  rm -rf "$p" "$p.upper" "$p.work"
}

# wine_down: ends every Windows process of the prefix and the wineserver.
wine_down() {
  [ -n "${WINEPREFIX:-}" ] || return 0
  wineserver -k 2>/dev/null
  timeout 10 wineserver -w 2>/dev/null
  return 0
}

_wine_exit_hooks=()
wine_on_exit() { _wine_exit_hooks+=("$1"); }

# A process outside the test's process tree that tidies up when the test is killed (a ctest timeout
# kills the script without running its traps, and the persistent wineserver would stay for ever).
_wine_watchdog() {
  setsid bash -c '
    while kill -0 "$1" 2>/dev/null; do sleep 1; done
    [ -d "$2" ] || exit 0
    WINEPREFIX="$2" wineserver -k
    kill "$3"
    sleep 1
    if mountpoint -q "$2"; then umount "$2" || umount -l "$2"; fi
    rm -rf "$2" "$2.upper" "$2.work"' _ "$$" "$WINEPREFIX" "${XVFB_PID:-0}" </dev/null >/dev/null 2>&1 &
  _WINE_WATCHDOG_PID=$!
}

_wine_session_end() {
  local rc=$? h
  [ -n "${_WINE_WATCHDOG_PID:-}" ] && kill "$_WINE_WATCHDOG_PID" 2>/dev/null
  for h in "${_wine_exit_hooks[@]}"; do eval "$h" || true; done
  wine_down
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  if [ -n "${WINEPREFIX:-}" ] && [ "${ZV_KEEP_PREFIX:-0}" != 1 ]; then _wine_prefix_remove "$WINEPREFIX"; fi
  exit "$rc"
}

# wine_session TEMPLATE WORKDIR: template (made if needed), X display, prefix WORKDIR/prefix and a
# warm wineserver; everything is torn down at exit. Sets WINE_WORK=WORKDIR.
wine_session() {
  _WINE_T0=$(date +%s.%N)
  export WINE_TEMPLATE=$1 WINE_WORK=$2
  mkdir -p "$WINE_WORK"
  trap _wine_session_end EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  wine_template "$WINE_TEMPLATE" || return 1
  start_xvfb || return 1
  wine_prefix "$WINE_WORK/prefix" || { echo "wine-env: cannot make the prefix" >&2; return 1; }
  _wine_watchdog
  wine_log "prefix ready on display $DISPLAY"
}

# wine_wait_exit PID TENTHS FAILURE_PNG: waits up to TENTHS tenths of a second for a program started in
# the background to end; if it does not, takes a screenshot and kills everything in the prefix.
# Returns 0 when the program ended by itself, 1 when it had to be killed.
wine_wait_exit() {
  local pid=$1 tenths=$2 shot=$3 _
  for _ in $(seq "$tenths"); do kill -0 "$pid" 2>/dev/null || return 0; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null || return 0
  import -window root "$shot" 2>/dev/null
  wineserver -k
  return 1
}

# wine_keep_screenshots WORK ARTIFACTS CASE: the driver's shot-N.bmp files in WORK become
# ARTIFACTS/CASE-N.png (or are copied as they are when they cannot be converted).
wine_keep_screenshots() {
  local work=$1 artifacts=$2 name=$3 f n
  for f in "$work"/shot-*.bmp; do
    [ -f "$f" ] || continue
    n=${f##*/shot-}
    convert "$f" "$artifacts/$name-${n%.bmp}.png" 2>/dev/null || cp "$f" "$artifacts/$name-$n"
  done
}

# e2e_case_options RUNNER ARGS...: the options of the e2e case runners (tests/e2e/run-*-case.sh):
#
#   --table FILE --case NAME --stub zvsfx.exe --uidriver uidriver.exe [--zvpack zvpack]
#   [--template DIR] [--work DIR] [--artifacts DIR] [--fixtures-bin DIR]
#
# Sets table, case_name, stub, uidriver, zvpack, template, work, artifacts and fixtures_bin (the built
# test programs of tests/win32-fixtures). Left out, the template is wine_default_template, the work
# folder a new temporary one and the artefacts the host build tree's screenshots folder. A usage error
# ends the script with exit code 2.
# shellcheck disable=SC2034 # the variables are the calling runner's
e2e_case_options() {
  local runner=$1
  shift
  table="" case_name="" stub="" uidriver="" zvpack="" template="" work="" artifacts="" fixtures_bin=""
  local name
  while [ $# -gt 0 ]; do
    case $1 in
      --table | --case | --stub | --uidriver | --zvpack | --template | --work | --artifacts | --fixtures-bin) ;;
      *) echo "$runner: unknown option $1" >&2; exit 2 ;;
    esac
    [ $# -ge 2 ] || { echo "$runner: $1 needs a value" >&2; exit 2; }
    name=${1#--}
    name=${name//-/_}
    [ "$name" = case ] && name=case_name
    printf -v "$name" '%s' "$2"
    shift 2
  done
  if [ -z "$table" ] || [ -z "$case_name" ]; then
    echo "$runner: --table and --case are needed" >&2
    exit 2
  fi
  template=${template:-$(wine_default_template)}
  work=${work:-$(mktemp -d)}
  artifacts=${artifacts:-$(zv_build_dir)/host/artifacts/screenshots}
  mkdir -p "$artifacts"
}

# e2e_split_items ARRAY TEXT: the items of a case table's column, " ;; " between them, into ARRAY
# (empty items are dropped).
e2e_split_items() {
  local -n _items=$1
  local rest="$2 ;; " item
  _items=()
  [ -n "$2" ] || return 0
  while [ -n "$rest" ]; do
    item=${rest%% ;; *}
    rest=${rest#* ;; }
    [ -n "$item" ] && _items+=("$item")
  done
  return 0
}

# e2e_require PROGRAM...: skips the case (exit code 77) unless every program is built.
e2e_require() {
  local f
  for f in "$@"; do
    if [ -z "$f" ] || [ ! -f "$f" ]; then echo "SKIP $case_name: '$f' is not built"; exit 77; fi
  done
}

# wine_japanese_faces: the faces of a Japanese Windows (MS UI Gothic, MS PGothic, MS Gothic) drawn with
# the Japanese fonts of fonts-vlgothic, in the session's prefix. Without them Wine has no glyphs for
# Japanese text in its own fonts (message boxes show empty boxes) and no face of that name to find.
# Call it only for Japanese runs: Wine then also draws a missing Latin face (Tahoma, MS Shell Dlg)
# with VL PGothic instead of Liberation Sans, which changes every English dialog's size.
wine_japanese_faces() {
  local key='HKCU\Software\Wine\Fonts\Replacements'
  wine reg add "$key" /v "MS UI Gothic" /d "VL PGothic" /f >/dev/null 2>&1 &&
    wine reg add "$key" /v "MS PGothic" /d "VL PGothic" /f >/dev/null 2>&1 &&
    wine reg add "$key" /v "MS Gothic" /d "VL Gothic" /f >/dev/null 2>&1
}
