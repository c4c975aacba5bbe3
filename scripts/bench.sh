#!/usr/bin/env bash
# make bench: the benchmark binaries of the release build, then whole-cabinet extraction throughput
# (MB/s of uncompressed output) of `zvpack extract` against cabextract on the same MSZIP cabinet of a
# mixed corpus (text, source code, binaries), median of RUNS runs each, in the same run.
set -euo pipefail
build=$1
runs=${RUNS:-5}
zvpack=$build/tools/zvpack/zvpack
work=${BENCH_WORK:-$build/bench-work}
mkdir -p "$work"

while IFS= read -r b; do
  echo "== $(basename "$b")"
  "$b" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true
done < <(find "$build/bench" -type f -perm -u+x -name '*bench*' | sort)

corpus=$work/corpus
if [ ! -f "$work/corpus.done" ]; then
  echo "== making the mixed corpus in $corpus"
  rm -rf "$corpus" && mkdir -p "$corpus/text" "$corpus/source" "$corpus/binary"
  # Text and source: documentation and headers; binaries: shared libraries. About 24 MiB of each.
  copy_until() { # copy_until DEST MAX_BYTES FIND_ARGS...: copies regular files until MAX_BYTES
    local dest=$1 max=$2 total=0 n=0 f size
    shift 2
    while IFS= read -r -d '' f; do
      size=$(stat -c %s "$f")
      [ "$size" -gt 0 ] || continue
      cp "$f" "$dest/$n-$(basename "$f")" 2>/dev/null || continue
      total=$((total + size)) n=$((n + 1))
      [ "$total" -ge "$max" ] && break
    done < <(find "$@" -type f -print0 2>/dev/null | sort -z)
  }
  copy_until "$corpus/text" $((24 << 20)) /usr/share/doc /usr/share/common-licenses /usr/share/perl5 \( -name '*.txt' -o -name 'copyright' -o -name '*.pm' -o -name '*.html' \)
  copy_until "$corpus/source" $((24 << 20)) /usr/include /usr/src /usr/lib/python3 \( -name '*.h' -o -name '*.hpp' -o -name '*.py' -o -name '*.c' -o -name '*.cc' \)
  copy_until "$corpus/binary" $((24 << 20)) /usr/lib/x86_64-linux-gnu /usr/bin -name '*.so*'
  touch "$work/corpus.done"
fi
bytes=$(du -sb "$corpus" | cut -f1)
echo "corpus: $((bytes >> 20)) MiB in $(find "$corpus" -type f | wc -l) files"
"$zvpack" cab -o "$work/corpus.cab" --compress mszip "$corpus"
echo "cabinet: $(($(stat -c %s "$work/corpus.cab") >> 20)) MiB"

median_seconds() { # median_seconds CMD...: runs CMD $runs times into a fresh folder, prints the median
  local times=() t0 t1 out=$work/out
  for _ in $(seq "$runs"); do
    rm -rf "$out" && mkdir -p "$out"
    t0=$(date +%s.%N)
    "$@" >/dev/null
    t1=$(date +%s.%N)
    times+=("$(echo "$t1 - $t0" | bc -l)")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)], a[1], a[NR] }'
}
report() { # report NAME MEDIAN MIN MAX
  awk -v n="$1" -v m="$2" -v lo="$3" -v hi="$4" -v b="$bytes" \
    'BEGIN { printf "%-22s %8.1f MB/s  (median %.3f s, min %.3f s, max %.3f s)\n", n, b / m / 1e6, m, lo, hi }'
}
read -r zm zlo zhi < <(median_seconds "$zvpack" extract "$work/corpus.cab" -d "$work/out")
read -r cm clo chi < <(median_seconds cabextract -q -d "$work/out" "$work/corpus.cab")
report "zvpack extract" "$zm" "$zlo" "$zhi"
report "cabextract" "$cm" "$clo" "$chi"
awk -v a="$zm" -v b="$cm" 'BEGIN { printf "zvpack / cabextract speed: %.2fx\n", b / a }'
rm -rf "$work/out"

# LZX:21: the same mixed corpus packed by `zvpack cab --compress lzx:21`, and the shared corpus's LZX:21
# cabinets (a real executable with call translation; a cabinet of cabinets). First the frame decoder
# alone on all of them, then whole extraction against cabextract, median of RUNS runs each.
shared=$(cd "$(dirname "$0")/../../shared" && pwd)
lzx_cabs=("$work/corpus-lzx21.cab" "$shared/corpus/cab/go-cab/lzx.cab" "$shared/corpus/cab/cabextract/large-files-cab.cab")
"$zvpack" cab -o "$work/corpus-lzx21.cab" --compress lzx:21 "$corpus"
echo "== cabinet_lzx_bench with the mixed corpus as LZX:21 ($(($(stat -c %s "$work/corpus-lzx21.cab") >> 20)) MiB)"
ZV_LZX_BENCH_CABS="$work/corpus-lzx21.cab" "$build/bench/cabinet/cabinet_lzx_bench" \
  --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true
for cab in "${lzx_cabs[@]}"; do
  rm -rf "$work/out" && mkdir -p "$work/out"
  cabextract -q -d "$work/out" "$cab" >/dev/null
  bytes=$(du -sb "$work/out" | cut -f1)
  echo "== LZX:21 extraction of $(basename "$cab") ($((bytes >> 20)) MiB out)"
  read -r zm zlo zhi < <(median_seconds "$zvpack" extract "$cab" -d "$work/out")
  read -r cm clo chi < <(median_seconds cabextract -q -d "$work/out" "$cab")
  report "zvpack extract" "$zm" "$zlo" "$zhi"
  report "cabextract" "$cm" "$clo" "$chi"
  awk -v a="$zm" -v b="$cm" 'BEGIN { printf "zvpack / cabextract speed: %.2fx\n", b / a }'
done
rm -rf "$work/out"

# Quantum:21: the mixed corpus packed by `zvpack cab --compress quantum:21`. Its size against gzip -9
# (of the corpus as one tar stream, and of each file alone); the decoder alone (cabinet_quantum_bench);
# then whole extraction against cabextract, median wall time of RUNS runs each and, since wall time on a
# busy machine says little, the median CPU time (user + system) of the same runs.
"$zvpack" cab -o "$work/corpus-quantum21.cab" --compress quantum:21 "$corpus"
bytes=$(du -sbL "$corpus" | cut -f1)
quantum=$(stat -c %s "$work/corpus-quantum21.cab")
gzip_tar=$(tar -C "$corpus" -cf - . | gzip -9 | wc -c)
gzip_files=0
while IFS= read -r -d '' f; do
  gzip_files=$((gzip_files + $(gzip -9 -c "$f" | wc -c)))
done < <(find -L "$corpus" -type f -print0)
echo "== Quantum:21 size of the mixed corpus ($((bytes >> 20)) MiB)"
awk -v b="$bytes" -v q="$quantum" -v t="$gzip_tar" -v f="$gzip_files" 'BEGIN {
  printf "quantum:21 cabinet    %10d bytes  %5.1f%% of the input\n", q, 100 * q / b
  printf "gzip -9, one tar      %10d bytes  %5.1f%%  (quantum:21 is %.1f%% smaller)\n", t, 100 * t / b, 100 * (t - q) / t
  printf "gzip -9, file by file %10d bytes  %5.1f%%  (quantum:21 is %.1f%% smaller)\n", f, 100 * f / b, 100 * (f - q) / f }'
echo "== cabinet_quantum_bench with the mixed corpus as Quantum:21"
ZV_QUANTUM_BENCH_CABS="$work/corpus-quantum21.cab" "$build/bench/cabinet/cabinet_quantum_bench" \
  --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true
median_cpu_seconds() { # median_cpu_seconds CMD...: user + system seconds of CMD, median of $runs runs
  local times=() t
  for _ in $(seq "$runs"); do
    rm -rf "$work/out" && mkdir -p "$work/out"
    t=$( { TIMEFORMAT='%U %S'; time "$@" >/dev/null; } 2>&1 | tail -1)
    times+=("$(echo "$t" | awk '{ print $1 + $2 }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}
echo "== Quantum:21 extraction of the mixed corpus"
read -r zm zlo zhi < <(median_seconds "$zvpack" extract "$work/corpus-quantum21.cab" -d "$work/out")
read -r cm clo chi < <(median_seconds cabextract -q -d "$work/out" "$work/corpus-quantum21.cab")
report "zvpack extract" "$zm" "$zlo" "$zhi"
report "cabextract" "$cm" "$clo" "$chi"
awk -v a="$zm" -v b="$cm" 'BEGIN { printf "zvpack / cabextract speed (wall): %.2fx\n", b / a }'
zc=$(median_cpu_seconds "$zvpack" extract "$work/corpus-quantum21.cab" -d "$work/out")
cc=$(median_cpu_seconds cabextract -q -d "$work/out" "$work/corpus-quantum21.cab")
awk -v a="$zc" -v b="$cc" -v n="$bytes" 'BEGIN {
  printf "CPU: zvpack extract %.3f s (%.1f MB/s), cabextract %.3f s (%.1f MB/s); speed %.2fx\n", a, n / a / 1e6, b, n / b / 1e6, b / a }'
rm -rf "$work/out"

# LZX encoder, both levels: the mixed corpus packed by `zvpack cab --compress lzx:21:LEVEL` against
# gzip -9 and xz -6 of the corpus as one tar stream, and the encoder's speed in MB/s of input, by wall
# and by CPU time (user + system) of one run, since wall time on a busy machine says little.
bytes=$(du -sb "$corpus" | cut -f1)
gzip9=$(tar -C "$corpus" -cf - . | gzip -9 | wc -c)
xz6=$(tar -C "$corpus" -cf - . | xz -6 -T1 | wc -c)
for level in fast best; do
  echo "== LZX:21:$level encoder on the mixed corpus"
  enc_times=$( { TIMEFORMAT='%R %U %S'; time "$zvpack" cab -o "$work/corpus-lzx21.cab" --compress lzx:21:$level "$corpus" >/dev/null; } 2>&1 | tail -1)
  lzx=$(stat -c %s "$work/corpus-lzx21.cab")
  lzx_check=$(cabextract -q -t "$work/corpus-lzx21.cab" >/dev/null 2>&1 && echo "passes" || echo "FAILS")
  echo "cabextract -t on the lzx:21:$level cabinet: $lzx_check"
  awk -v b="$bytes" -v l="$lzx" -v g="$gzip9" -v x="$xz6" -v t="$enc_times" -v n="lzx:21:$level" 'BEGIN {
    split(t, s, " ")
    printf "input                 %10d bytes\n", b
    printf "%-21s %10d bytes  %5.1f%% of the input\n", n, l, 100 * l / b
    printf "gzip -9, one tar      %10d bytes  %5.1f%%  (%s is %.1f%% smaller)\n", g, 100 * g / b, n, 100 * (g - l) / g
    printf "xz -6, one tar        %10d bytes  %5.1f%%  (%s is %.1f%% larger)\n", x, 100 * x / b, n, 100 * (l - x) / x
    printf "%s encoder  %.1f MB/s wall (%.1f s), %.1f MB/s CPU (%.1f s)\n", n, b / s[1] / 1e6, s[1], b / (s[2] + s[3]) / 1e6, s[2] + s[3] }'
done

# The wizard's start under Wine against a trivial dialog program.
"$(dirname "$0")/bench-wizard-start.sh" "$work/wizard-start"
