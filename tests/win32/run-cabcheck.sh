#!/usr/bin/env bash
# Guards the cabinet reader and its decoders as the 32-bit stub runs them. The same checker,
# cabcheck, built for the host and as 32-bit Windows code on the stub's build of zvcabinet (run under
# Wine), lists the same inputs; the listings must match line by line:
#  - cabinets made here with zvpack, MSZIP and stored, of varied payload (text, random bytes, runs,
#    skewed bytes that get the longest codes, many small files, an empty file, a file of more than
#    1 MiB whose blocks copy from the previous block), and the host listing must match the payload;
#  - LZX (windows 15 and 21) and Quantum (window 21) cabinets made here with zvpack, large enough that
#    the decoders run mostly in their fast loops, where the 32-bit build refills its bit buffer more
#    often than the host's: verbatim, aligned-offset and uncompressed blocks, call translation, the
#    longest codes and offsets with 17 extra bits; the host listing must match their payload too;
#  - damaged copies of the MSZIP cabinet, each with the reader error it must give;
#  - cabinets of other tools from the shared corpus, sets with reserves among them;
#  - raw MSZIP payloads decoded through the codec, among them a block with 15-bit codes whose matches
#    take 48 bits, and payloads cut short at every length (where the 32-bit decoder's input margins
#    and refills differ from the host's). The Win32 build puts every buffer of the code under test
#    against an inaccessible page, so a read past a payload faults there as it does under ASan here.
#
#   run-cabcheck.sh --exe cabcheck.exe --host cabcheck_host --zvpack zvpack --corpus DIR
#                   --template DIR --work DIR
#
# Exit code: 0 pass, 1 fail, 77 skipped (the Win32 build's cabcheck.exe is not there).
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
exe="" host="" zvpack="" corpus="" template="" work=""
while [ $# -gt 0 ]; do
  case $1 in
    --exe) exe=$2 ;;
    --host) host=$2 ;;
    --zvpack) zvpack=$2 ;;
    --corpus) corpus=$2 ;;
    --template) template=$2 ;;
    --work) work=$2 ;;
    *) echo "run-cabcheck: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2 || { echo "run-cabcheck: $1 needs a value" >&2; exit 2; }
done
for f in host zvpack corpus template work; do
  [ -n "${!f}" ] || { echo "run-cabcheck: --$f is needed" >&2; exit 2; }
done
if [ -z "$exe" ] || [ ! -f "$exe" ]; then echo "SKIP: '$exe' is not built"; exit 77; fi

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

rm -rf "$work"
mkdir -p "$work/cab" "$work/damaged" "$work/out"
cd "$work" || exit 1

# --- inputs
python3 "$here/make-inputs.py" payload payload || exit 1
python3 "$here/make-inputs.py" blocks blocks || exit 1
for c in mszip none; do
  "$zvpack" cab -o "cab/payload-$c.cab" --compress "$c" payload >/dev/null || exit 1
done
"$zvpack" cab -o cab/empty-only.cab --compress mszip payload/empty.txt >/dev/null || exit 1
"$zvpack" cab -o cab/big-only.cab --compress mszip payload/big.bin >/dev/null || exit 1
# The codec cabinets, made side by side (LZX encoding takes a few seconds); the 15-bit window gets
# the part without the far copies, which it could not reach.
python3 "$here/make-inputs.py" codecs codecs || exit 1
# name, method, payload
codec_cabs=("lzx15 lzx:15 codecs/all" "lzx21 lzx:21 codecs" "quantum21 quantum:21 codecs")
pids=()
for c in "${codec_cabs[@]}"; do
  read -r name method top <<<"$c"
  "$zvpack" cab -o "cab/$name.cab" --compress "$method" "$top" >/dev/null &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || exit 1; done
python3 "$here/make-inputs.py" damage cab/payload-mszip.cab damaged >damaged/codes.txt || exit 1

# Cabinets of other tools; the first part of a set brings in the others.
corpus_cabs=()
for c in cabextract/split-1.cab libmspack/multi_basic_pt1.cab libmspack/reserve_HFD.cab \
  libmspack/normal_2files_2folders.cab libmspack/mszip_lzx_qtm.cab \
  libmspack/cve-2010-2800-mszip-infinite-loop.cab libmspack/cve-2015-4470-mszip-over-read.cab \
  gcab/test-mszip.cab gcab/test-none.cab node-cabarc/mszip.cab go-cabinet/mszip.cab \
  go-cabinet/reserves.cab go-cabinet/empty_file.cab python-cabarchive/compressed.cab \
  python-cabarchive/multi-folder-compressed.cab; do
  [ -f "$corpus/$c" ] || { fail "corpus file $corpus/$c is missing"; continue; }
  corpus_cabs+=("$corpus/$c")
done

# The runs: name, then cabcheck's arguments (Linux paths; the Wine run gets their Windows names).
runs=(
  "generated|cab/payload-mszip.cab cab/payload-none.cab cab/empty-only.cab cab/big-only.cab"
  "codecs|cab/lzx15.cab cab/lzx21.cab cab/quantum21.cab"
  "damaged|$(printf '%s ' damaged/*.cab)"
  "corpus|${corpus_cabs[*]}"
  "blocks|--mszip $(printf '%s ' blocks/*.mszip)"
  "cuts|--cuts $(printf '%s ' blocks/*.cuts)"
)

# --- host side
for run in "${runs[@]}"; do
  name=${run%%|*}
  read -ra args <<<"${run#*|}"
  "$host" "${args[@]}" >"out/$name.host" 2>"out/$name.host.err"
  echo "exit $?" >>"out/$name.host"
done

# The host listing of the generated cabinets against their payload itself.
# listed_as_payload RUN CABINET PAYLOAD_DIR
listed_as_payload() {
  local run=$1 cab=$2 top=$3
  python3 "$here/make-inputs.py" expect "$top" | sort >"out/$cab.expected"
  awk -v c="$cab.cab" '$1 == "cabinet" { on = $2 == c } on && $1 == "file" { print $2, $3, $4 }' \
    "out/$run.host" | sort >"out/$cab.listed"
  diff -u "out/$cab.expected" "out/$cab.listed" >"out/$cab.diff" ||
    fail "the host listing of $cab.cab is not its payload: $(head -20 "out/$cab.diff")"
}
for c in mszip none; do listed_as_payload generated "payload-$c" payload; done
for c in "${codec_cabs[@]}"; do
  read -r name _ top <<<"$c"
  listed_as_payload codecs "$name" "$top"
done
# Each damaged cabinet gives its own error.
while read -r name code; do
  got=$(awk -v c="$name.cab" '$1 == "cabinet" { on = $2 == c } on && $1 == "result" { print $3 }' \
    out/damaged.host)
  [ "$got" = "error=$code" ] || fail "damaged/$name.cab: host reader gives '$got', not error=$code"
done <damaged/codes.txt

# --- the Win32 build under Wine
# shellcheck source=../../scripts/wine-env.sh
source "$root/scripts/wine-env.sh"
wine_session "$template" "$work" || { echo "FAIL: no Wine session"; exit 1; }
for run in "${runs[@]}"; do
  name=${run%%|*}
  read -ra args <<<"${run#*|}"
  wargs=()
  for a in "${args[@]}"; do
    case $a in
      --*) wargs+=("$a") ;;
      /*) wargs+=("$(winpath "$a")") ;;
      *) wargs+=("$(winpath "$work/$a")") ;;
    esac
  done
  wine "$exe" "${wargs[@]}" >"out/$name.wine" 2>"out/$name.wine.err" </dev/null
  echo "exit $?" >>"out/$name.wine"
  if ! diff -u "out/$name.host" "out/$name.wine" >"out/$name.diff"; then
    fail "$name: the Win32 build's listing differs from the host's (- host, + Win32):"
    head -40 "out/$name.diff"
    grep -m5 -i 'unhandled\|fault' "out/$name.wine.err"
  fi
done
wine_log "compared $(cat out/*.host | wc -l) lines"

if [ "$failures" -ne 0 ]; then
  echo "$failures failure(s); listings in $work/out"
  exit 1
fi
echo "PASS: the Win32 build lists the same as the host build"
exit 0
