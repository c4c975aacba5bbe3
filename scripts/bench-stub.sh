#!/usr/bin/env bash
# The stub's silent run under Wine against what it cannot avoid: Wine starting a trivial program,
# `cp` of the same bytes on the same disk, and the host's decode of the same package (`zvpack extract`
# into /dev/shm, where writing costs little). Also timed: a copy of the same tree by a Windows program
# under Wine (one CreateFile, WriteFile and CloseHandle per file, as the stub needs at the least), the
# part of a run that per-file system calls under Wine cost whatever the stub does. Two packages of about 100 MB each, MSZIP: one big file,
# and 5,000 small files in 50 folders (kept). Runs are interleaved (each round runs every
# measurement once) and the medians, minima and maxima of RUNS rounds are printed.
#
#   scripts/bench-stub.sh HOST_BUILD [NAME=STUB.exe ...]
#
# HOST_BUILD holds tools/zvpack/zvpack (a release build) and the Wine template (made there when
# missing). Each NAME=STUB.exe is timed in the same rounds (default: the stub of the Windows tree,
# build/win32/src/zvsfx.exe, as "stub"), so two builds compare fairly on a shared machine. A stub
# built with -DZV_STAGE_TIMING=ON also reports where its time went, stage by stage.
# RUNS (default 5) rounds; BENCH_WORK (default HOST_BUILD/bench-stub) holds inputs and packages.
# BENCH_QUICK=1 makes a tenth of the inputs (10 MB in one file; 500 files), to check the script.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:?usage: bench-stub.sh HOST_BUILD [NAME=STUB.exe ...]}" && pwd)
shift
stubs=("$@")
[ ${#stubs[@]} -gt 0 ] || stubs=("stub=$here/../build/win32/src/zvsfx.exe")
runs=${RUNS:-5}
zvpack=$build/tools/zvpack/zvpack
work=${BENCH_WORK:-$build/bench-stub}
shm=/dev/shm/zv-bench-stub.$$
mkdir -p "$work"
work=$(cd "$work" && pwd) # Wine is given absolute paths
[ -x "$zvpack" ] || { echo "bench-stub: no $zvpack" >&2; exit 1; }

# --- inputs, made once: text-like bytes (words of a fixed vocabulary, numbers, some noise) that
# MSZIP packs to about a third, from a fixed seed.
scale=10
[ "${BENCH_QUICK:-0}" = 0 ] || scale=1
inputs=$work/inputs-$scale
if [ ! -f "$inputs.done" ]; then
  rm -rf "$inputs" && mkdir -p "$inputs/big" "$inputs/small"
  python3 - "$inputs" "$scale" <<'EOF'
import os, random, sys
root, scale = sys.argv[1], int(sys.argv[2])
rng = random.Random(14)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 9))) for _ in range(4000)]
def chunk(n):
    out = []
    size = 0
    while size < n:
        w = rng.choice(words) if rng.random() < 0.9 else str(rng.getrandbits(24))
        if rng.random() < 0.02:
            w = rng.randbytes(8).hex()
        out.append(w)
        size += len(w) + 1
    return (' '.join(out)).encode()[:n]
block = b''.join(chunk(1 << 20) for _ in range(8))   # 8 MiB of distinct text, reused with offsets
with open(os.path.join(root, 'big', 'big.bin'), 'wb') as f:
    for i in range(10 * scale):
        start = (i * 7919 * 13) % (len(block) - 1000000)
        f.write(block[start:start + 1000000])
for d in range(5 * scale):
    folder = os.path.join(root, 'small', 'd%02d' % d)
    os.makedirs(folder)
    for i in range(100):
        start = ((d * 100 + i) * 104729) % (len(block) - 20000)
        with open(os.path.join(folder, 'f%03d.txt' % i), 'wb') as f:
            f.write(block[start:start + 20000])
EOF
  touch "$inputs.done"
fi

# shellcheck source=wine-env.sh
source "$here/wine-env.sh"
export ZV_WINE_OVERLAY=0 # a plain prefix: the stub's files go to the same disk as cp's
wine_session "$build/wine-template" "$work/session" >/dev/null 2>&1 || { echo "bench-stub: no Wine session" >&2; exit 1; }
wine_on_exit "rm -rf '$shm'"
out=$work/out

# A trivial program: no C runtime, ends at once.
trivial=$work/trivial.exe
printf '%s\n' '#include <windows.h>' 'extern "C" void Start() { ExitProcess(0); }' >"$work/trivial.cpp"
i686-w64-mingw32-g++ -Os -s -mwindows -nostdlib -Wl,-e,_Start -o "$trivial" "$work/trivial.cpp" -lkernel32

# The same copy under Wine: wcopy SOURCE TARGET copies the files of a tree, one read and one write each.
wcopy=$work/wcopy.exe
cat >"$work/wcopy.cpp" <<'EOF2'
#include <windows.h>
#include <string>
#include <vector>
static std::vector<char> buffer;
static void Copy(const std::string& from, const std::string& to) {
    CreateDirectoryA(to.c_str(), nullptr);
    WIN32_FIND_DATAA entry;
    const HANDLE find = FindFirstFileA((from + "\\*").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = entry.cFileName;
        if (name == "." || name == "..") continue;
        if (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) { Copy(from + "\\" + name, to + "\\" + name); continue; }
        const HANDLE in = CreateFileA((from + "\\" + name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        const HANDLE out = CreateFileA((to + "\\" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        DWORD got = 0, put = 0;
        while (ReadFile(in, buffer.data(), static_cast<DWORD>(buffer.size()), &got, nullptr) && got)
            WriteFile(out, buffer.data(), got, &put, nullptr);
        CloseHandle(out);
        CloseHandle(in);
    } while (FindNextFileA(find, &entry));
    FindClose(find);
}
int main(int argc, char** argv) {
    buffer.resize(1 << 20);
    if (argc == 3) Copy(argv[1], argv[2]);
    return 0;
}
EOF2
i686-w64-mingw32-g++-posix -O2 -static -o "$wcopy" "$work/wcopy.cpp"

# Packages per stub: NAME-big.exe and NAME-small.exe, extracting into $out.
names=()
for s in "${stubs[@]}"; do
  name=${s%%=*} path=${s#*=}
  [ -f "$path" ] || { echo "bench-stub: no stub $path" >&2; exit 1; }
  names+=("$name")
  "$zvpack" build -o "$work/$name-big.exe" --stub "$path" --destination "$(winpath "$out")" \
    "$inputs/big/big.bin" >/dev/null
  "$zvpack" build -o "$work/$name-small.exe" --stub "$path" --destination "$(winpath "$out")" \
    --keep-folders "$inputs/small" >/dev/null
done
bytes_big=$(stat -c %s "$inputs/big/big.bin")
bytes_small=$(du -sb "$inputs/small" | cut -f1)
echo "inputs: big $((bytes_big / 1000000)) MB in 1 file, small $((bytes_small / 1000000)) MB in" \
  "$(find "$inputs/small" -type f | wc -l) files; packages: big" \
  "$(($(stat -c %s "$work/${names[0]}-big.exe") / 1000000)) MB, small" \
  "$(($(stat -c %s "$work/${names[0]}-small.exe") / 1000000)) MB"

seconds() { # seconds CMD...: the wall time of CMD
  local t0 t1
  t0=$(date +%s.%N)
  "$@" >/dev/null 2>&1 || echo "bench-stub: '$*' failed" >&2
  t1=$(date +%s.%N)
  echo "$t1 - $t0" | bc -l
}
results=$work/results
rm -rf "$results" && mkdir -p "$results"
record() { echo "$2" >>"$results/$1"; }

for round in $(seq "$runs"); do
  for kind in big small; do
    for name in "${names[@]}"; do
      rm -rf "$out"
      rm -f "$work/stages.txt"
      t=$(ZV_STAGE_TIMES="$(winpath "$work/stages.txt")" seconds wine "$work/$name-$kind.exe" /s)
      record "$name-$kind" "$t"
      [ -n "$(find "$out" -type f | head -n1)" ] || echo "bench-stub: $name-$kind extracted nothing" >&2
      if [ -f "$work/stages.txt" ]; then
        cut -d' ' -f1 "$work/stages.txt" >"$results/$name-$kind.stages" # the stub's own order
        while read -r stage count ms; do
          record "$name-$kind.$stage" "$ms $count"
        done <"$work/stages.txt"
      fi
    done
    rm -rf "$out" && mkdir -p "$out"
    record "cp-$kind" "$(seconds cp -r "$inputs/$kind/." "$out")"
    rm -rf "$out"
    record "wcopy-$kind" "$(seconds wine "$wcopy" "$(winpath "$inputs/$kind")" "$(winpath "$out")")"
    [ -n "$(find "$out" -type f | head -n1)" ] || echo "bench-stub: wcopy copied nothing" >&2
    rm -rf "$shm" && mkdir -p "$shm"
    record "decode-$kind" "$(seconds "$zvpack" extract "$work/${names[0]}-$kind.exe" -d "$shm")"
    rm -rf "$shm"
  done
  record trivial "$(seconds wine "$trivial")"
  echo "round $round of $runs done" >&2
done
rm -rf "$out"

stat_of() { # stat_of FILE: median min max of the first column
  sort -g "$1" | awk '{ v[NR] = $1 } END { printf "%.3f %.3f %.3f\n", v[int((NR + 1) / 2)], v[1], v[NR] }'
}
row() { # row LABEL FILE
  read -r m lo hi < <(stat_of "$2")
  printf '%-34s %9.3f s  (min %.3f, max %.3f)\n' "$1" "$m" "$lo" "$hi"
}
median() { read -r m _ < <(stat_of "$1") && echo "$m"; }

echo
echo "== medians of $runs interleaved rounds (wall time)"
row "Wine, trivial program" "$results/trivial"
for kind in big small; do
  row "cp -r, $kind" "$results/cp-$kind"
  row "zvpack extract to /dev/shm, $kind" "$results/decode-$kind"
  floor=$(echo "$(median "$results/trivial") + $(median "$results/cp-$kind") + $(median "$results/decode-$kind")" | bc -l)
  printf '%-34s %9.3f s\n' "  floor (sum of the three)" "$floor"
  row "copy under Wine (wcopy), $kind" "$results/wcopy-$kind"
  printf '%-34s %9.3f s\n' "  trivial + wcopy + decode" \
    "$(echo "$(median "$results/trivial") + $(median "$results/wcopy-$kind") + $(median "$results/decode-$kind")" | bc -l)"
  for name in "${names[@]}"; do
    row "silent run, $name, $kind" "$results/$name-$kind"
    if [ -f "$results/$name-$kind.pause" ]; then
      pause=$(awk '{ print $1 / 1000 }' "$results/$name-$kind.pause" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }')
      run=$(median "$results/$name-$kind")
      printf '%-34s %9.3f s  = %.2fx the floor\n' "  minus the clean-up pause" "$(echo "$run - $pause" | bc -l)" \
        "$(echo "($run - $pause) / $floor" | bc -l)"
    else
      printf '%-34s %14s %.2fx the floor\n' "" "" "$(echo "$(median "$results/$name-$kind") / $floor" | bc -l)"
    fi
  done
done

# Stages of the instrumented stubs: median milliseconds and the count of the last round.
for name in "${names[@]}"; do
  for kind in big small; do
    [ -f "$results/$name-$kind.stages" ] || continue
    echo
    echo "== where the time of $name, $kind went (median ms over $runs rounds, calls)"
    while read -r stage; do
      f=$results/$name-$kind.$stage
      read -r m _ < <(stat_of "$f")
      count=$(tail -n1 "$f" | cut -d' ' -f2)
      printf '  %-16s %10.1f ms %8s calls\n' "$stage" "$m" "$count"
    done <"$results/$name-$kind.stages"
  done
done
