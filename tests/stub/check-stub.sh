#!/usr/bin/env bash
# Guards the stub file's shape: it imports only Windows' own DLLs (no C runtime, libgcc or
# libstdc++ DLL), starts on Windows 4.0 (subsystem and OS version 4.0), has no symbol table and
# its sections' raw data lie back to back up to the end of the file, so that a package appended
# behind it is found. Prints the stub's size.
set -euo pipefail
stub=$1
[ -f "$stub" ] || { echo "FAIL: no stub at $stub"; exit 1; }
fail=0
allowed='^(kernel32|user32|gdi32|comctl32|shell32|advapi32|lz32|comdlg32)\.dll$'
headers=$(i686-w64-mingw32-objdump -p "$stub")
while read -r dll; do
  if ! echo "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
    echo "FAIL: imports $dll"; fail=1
  fi
done < <(echo "$headers" | sed -n 's/.*DLL Name: //p')
for field in MajorSubsystemVersion MajorOSystemVersion; do
  v=$(echo "$headers" | awk -v f="$field" '$1 == f { print $2 }')
  [ "$v" = 4 ] || { echo "FAIL: $field is $v, want 4"; fail=1; }
done
for field in MinorSubsystemVersion MinorOSystemVersion; do
  v=$(echo "$headers" | awk -v f="$field" '$1 == f { print $2 }')
  [ "$v" = 0 ] || { echo "FAIL: $field is $v, want 0"; fail=1; }
done
python3 - "$stub" <<'PY' || fail=1
import struct, sys
d = open(sys.argv[1], 'rb').read()
pe = struct.unpack_from('<I', d, 0x3c)[0]
nsec = struct.unpack_from('<H', d, pe + 6)[0]
symptr = struct.unpack_from('<I', d, pe + 12)[0]
optsz = struct.unpack_from('<H', d, pe + 20)[0]
secs = [struct.unpack_from('<II', d, pe + 24 + optsz + 40 * i + 16) for i in range(nsec)]
pos = secs[0][1]
for size, ptr in secs:
    if size and ptr != pos:
        sys.exit(f'FAIL: section data not contiguous at {ptr}, expected {pos}')
    pos += size
if symptr:
    sys.exit('FAIL: the stub carries a symbol table (not stripped)')
if pos != len(d):
    sys.exit(f'FAIL: image ends at {pos}, the file has {len(d)} bytes')
PY
# The size the stub would have without the two wizard pictures (bitmap resources): its code, data,
# templates, strings and icon, which have a budget of 64 KiB. The resource section (the last one)
# shrinks by the bitmaps' data and directory entries and is padded to the file alignment again.
without_bitmaps=$(python3 "$(dirname "$0")/../pe_resources.py" size-without-bitmaps "$stub")
size=$(stat -c %s "$stub")
echo "stub size: $size bytes ($without_bitmaps without its two bitmaps; budget 65536);" \
  "imports: $(echo "$headers" | sed -n 's/.*DLL Name: //p' | tr '\n' ' ')"
exit $fail
