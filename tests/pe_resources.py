#!/usr/bin/env python3
"""The resource section of a PE executable (the stub), for the tests that read or replace its
resources: sections, the resource directory walked by type, name and language.

  pe_resources.py size-without-bitmaps EXE   the size EXE would have without its bitmap resources
"""
import struct
import sys

RT_BITMAP = 2


class Image:
    def __init__(self, data):
        self.d = data
        d = data
        pe = struct.unpack_from('<I', d, 0x3c)[0]
        nsec = struct.unpack_from('<H', d, pe + 6)[0]
        optsz = struct.unpack_from('<H', d, pe + 20)[0]
        self.file_align = struct.unpack_from('<I', d, pe + 24 + 36)[0]
        rsrc_rva = struct.unpack_from('<I', d, pe + 24 + 112)[0]
        # (virtual size, virtual address, raw size, raw offset) of each section
        self.sections = [struct.unpack_from('<IIII', d, pe + 24 + optsz + 40 * i + 8) for i in range(nsec)]
        self.rsrc = next(s for s in self.sections if s[1] <= rsrc_rva < s[1] + s[2])
        self.base = self.rsrc[3] + rsrc_rva - self.rsrc[1]

    def entries(self, off):
        """(file offset of the entry, key, target) of each entry of the directory at `off`."""
        n = sum(struct.unpack_from('<HH', self.d, self.base + off + 12))
        at = self.base + off + 16
        return [(at + 8 * i,) + struct.unpack_from('<II', self.d, at + 8 * i) for i in range(n)]

    def data_entry(self, off):
        """(file offset of the data entry, file offset of the data, size)."""
        at = self.base + off
        rva, size = struct.unpack_from('<II', self.d, at)
        return at, self.rsrc[3] + rva - self.rsrc[1], size

    def of_type(self, kind):
        """(name entry offset, name, [(data entry offset, data offset, size) per language])."""
        for _, key, target in self.entries(0):
            if key != kind:
                continue
            for name_at, name, sub in self.entries(target & 0x7fffffff):
                yield name_at, name, [self.data_entry(t & 0x7fffffff) for _, _, t in self.entries(sub & 0x7fffffff)]

    def size_without(self, kind):
        """The file's size without the resources of `kind`: their data and directory entries leave
        the resource section (the last one), which is padded to the file alignment again."""
        names = list(self.of_type(kind))
        if not names:
            return len(self.d)
        removed = 8 + 16 + 8 * len(names)
        for _, _, langs in names:
            removed += 16 + 8 * len(langs)
            removed += sum(16 + ((size + 7) & ~7) for _, _, size in langs)
        vsize, _, rawsize, _ = self.rsrc
        align = (vsize - removed + self.file_align - 1) // self.file_align * self.file_align
        return len(self.d) - rawsize + align


if __name__ == '__main__':
    if len(sys.argv) == 3 and sys.argv[1] == 'size-without-bitmaps':
        print(Image(open(sys.argv[2], 'rb').read()).size_without(RT_BITMAP))
    else:
        sys.exit(__doc__)
