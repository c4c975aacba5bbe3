#!/usr/bin/env bash
# Lists screenshots (PNG or BMP) one a line: name, width x height in pixels, size in bytes; for the
# notes of a change that shows the wizard.
#   list-screenshots.sh DIR [NAME-PREFIX...]   every picture in DIR, or those whose names start so
set -euo pipefail
dir=${1:?usage: list-screenshots.sh DIR [NAME-PREFIX...]}
shift
python3 - "$dir" "$@" <<'PY'
import os
import struct
import sys

folder, prefixes = sys.argv[1], sys.argv[2:]


def dimensions(path):
    with open(path, 'rb') as f:
        head = f.read(26)
    if head[:8] == b'\x89PNG\r\n\x1a\n':
        return struct.unpack('>II', head[16:24])
    if head[:2] == b'BM':
        w, h = struct.unpack('<ii', head[18:26])
        return w, abs(h)
    return None


names = sorted(n for n in os.listdir(folder) if n.lower().endswith(('.png', '.bmp')) and
               (not prefixes or any(n.startswith(p) for p in prefixes)))
for n in names:
    path = os.path.join(folder, n)
    size = dimensions(path)
    shown = '%dx%d' % size if size else '?'
    print('%-44s %9s %8d bytes' % (n, shown, os.path.getsize(path)))
print('%d screenshots in %s' % (len(names), folder))
PY
