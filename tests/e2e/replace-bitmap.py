#!/usr/bin/env python3
"""Replaces a bitmap resource of a built stub in place, as a package builder may, for the wizard's
tests of replaced pictures:

  replace-bitmap.py STUB OUT ID MODE
    MODE 8bit256   the bitmap again with 8 bits per pixel and a full 256-entry colour table
    MODE 8bit16    8 bits per pixel whose header says 16 colours and that carries only 16 entries
                   (the wizard reads 256, so such a bitmap must not be read past its end)
    MODE missing   the resource renumbered, so that bitmap ID is missing

The new bitmap is no longer than the old one; the resource's size entry is updated and the rest of
its old bytes are zeroed.
"""
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), '..'))
import pe_resources  # noqa: E402


def resource_entry(d, wanted):
    """File offsets of the data entry of bitmap `wanted`, of its data, its size, and the offset of
    its name entry in the directory."""
    for name_at, name, langs in pe_resources.Image(bytes(d)).of_type(pe_resources.RT_BITMAP):
        if name == wanted:
            data_entry, at, size = langs[0]
            return data_entry, at, size, name_at
    sys.exit('replace-bitmap: no bitmap %d' % wanted)


def pixels_24(d, at):
    w, h = struct.unpack_from('<ii', d, at + 4)
    hs = struct.unpack_from('<I', d, at)[0]
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(abs(h)):  # bottom-up rows, as stored
        o = at + hs + y * stride
        rows.append([(d[o + 3 * x + 2], d[o + 3 * x + 1], d[o + 3 * x]) for x in range(w)])
    return w, abs(h), rows


def to_8bit(w, h, rows, table_entries, used):
    """An 8-bit bitmap: colours reduced to 3-3-2 bits (256 entries); with 16 table entries only the
    first 16 are written and every pixel uses one of them."""
    palette = [((i >> 5) * 255 // 7, ((i >> 2) & 7) * 255 // 7, (i & 3) * 255 // 3) for i in range(256)]
    stride = (w + 3) & ~3
    bits = b''
    for row in rows:
        idx = [((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6) for r, g, b in row]
        if table_entries < 256:
            idx = [i & 15 for i in idx]
        bits += bytes(idx) + b'\0' * (stride - w)
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette[:table_entries])
    header = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(bits), 2835, 2835, used, 0)
    return header + table + bits


def main():
    stub, out, number, mode = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    d = bytearray(open(stub, 'rb').read())
    data_entry, at, size, name_at = resource_entry(d, number)
    if mode == 'missing':
        struct.pack_into('<I', d, name_at, number + 1)  # the next number is free and keeps the order
    else:
        bpp = struct.unpack_from('<H', d, at + 14)[0]
        if bpp != 24:
            sys.exit('replace-bitmap: bitmap %d has %d bits per pixel; 24 are expected' % (number, bpp))
        w, h, rows = pixels_24(d, at)
        new = to_8bit(w, h, rows, 256, 0) if mode == '8bit256' else to_8bit(w, h, rows, 16, 16)
        if len(new) > size:
            sys.exit('replace-bitmap: the new bitmap does not fit')
        d[at:at + size] = new + b'\0' * (size - len(new))
        struct.pack_into('<I', d, data_entry + 4, len(new))
    open(out, 'wb').write(d)


if __name__ == '__main__':
    main()
