#!/usr/bin/env python3
"""The damaged packages of the damage matrix: the payload the packages carry, and copies of built
packages damaged by truncation, single-byte flips and short overwrites at offsets spread over the stub
image, the length word, the header block, and each cabinet's header, folder and file entries and data
blocks.

    damage-cases.py payload DIR
        writes the payload: DIR/all (every file), DIR/one and DIR/two (the files split in two halves
        for a package of two pieces)
    damage-cases.py cases --mode sample|full --out DIR NAME=PACKAGE[@LAYOUT]...
        writes DIR/CASE.exe for every case and DIR/cases.tsv (case, package, region, kind, offset);
        LAYOUT is a package of the same cabinets unenciphered, whose layout stands for an enciphered
        one's. The sample is a fixed part of the full matrix.
"""
import os
import random
import struct
import sys


# --- the payload -----------------------------------------------------------------------------------

def payload_files():
    """(relative path, bytes): text, a binary of a few data blocks, a small nested file, an empty one."""
    rng = random.Random(1312)
    words = [b"alpha", b"bravo", b"charlie", b"delta", b"echo", b"foxtrot", b"golf", b"hotel"]
    text = b" ".join(rng.choice(words) for _ in range(700)) + b"\n"
    binary = bytes(rng.randrange(256) if i % 5 == 0 else (i * 7) & 0xFF for i in range(70000))
    return [
        ("readme.txt", text),
        ("sub/notes.txt", b"notes\r\n" * 40),
        ("sub/empty.txt", b""),
        ("data.bin", binary),
    ]


def write_payload(root):
    files = payload_files()
    for part, chosen in (("all", files), ("one", files[:3]), ("two", files[3:])):
        for name, data in chosen:
            path = os.path.join(root, part, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "wb") as f:
                f.write(data)


# --- package layout --------------------------------------------------------------------------------

def u16(b, at):
    return struct.unpack_from("<H", b, at)[0]


def u32(b, at):
    return struct.unpack_from("<I", b, at)[0]


def image_end(b):
    """The end of the executable image by its section table, as the stub computes it."""
    pe = u32(b, 60)
    sections, optional = u16(b, pe + 6), u16(b, pe + 20)
    table = pe + 24 + optional
    end = u32(b, table + 20)
    for k in range(sections):
        end += u32(b, table + 40 * k + 16)
    return pe, table, sections, end


def cabinet_points(cab, base, prefix):
    """(region, offset) of the fields that matter in one cabinet starting at `base` in the file."""
    pts = []
    add = lambda region, at: pts.append((f"{prefix} {region}", base + at)) if 0 <= at < len(cab) else None
    # Header: signature, total size, file list offset, version, counts, flags, set index.
    for at in (0, 8, 16, 25, 26, 28, 30, 34):
        add("header", at)
    flags, folders, files = u16(cab, 30), u16(cab, 26), u16(cab, 28)
    pos = 36
    folder_reserve = data_reserve = 0
    if flags & 4:
        header_reserve, folder_reserve, data_reserve = u16(cab, 36), cab[38], cab[39]
        pos += 4 + header_reserve
    for bit in (1, 2):
        if flags & bit:
            for _ in range(2):
                pos = cab.index(b"\0", pos) + 1
    data_starts = []
    for k in range(folders):
        entry = pos + k * (8 + folder_reserve)
        for at in (0, 4, 6):
            add(f"folder {k + 1}", entry + at)
        data_starts.append((u32(cab, entry), u16(cab, entry + 4)))
    pos = u32(cab, 16)
    for k in range(files):
        add(f"file entry {k + 1}", pos)          # size
        add(f"file entry {k + 1}", pos + 4)      # offset in the folder
        add(f"file entry {k + 1}", pos + 8)      # folder index
        add(f"file entry {k + 1}", pos + 16)     # name
        pos = cab.index(b"\0", pos + 16) + 1
    for folder, (start, count) in enumerate(data_starts):
        at = start
        for k in range(count):
            size = u16(cab, at + 4)
            region = f"data {folder + 1}.{k + 1}"
            for off in (0, 4, 6, 8 + data_reserve + size // 2):
                add(region, at + off)
            at += 8 + data_reserve + size
    return pts


def package_points(pkg, layout):
    """(region, offset) spread over a package; `layout` gives the cabinets' structure (the same
    package, or one with the same cabinets unenciphered)."""
    pe, table, sections, end = image_end(pkg)
    pts = [("stub", at) for at in (0, 1, 60, pe, pe + 6, pe + 20, table + 16, table + 20)]
    pts += [("stub", end * k // 6) for k in range(1, 6)]
    pts += [("stub", table + 40 * (sections - 1) + 16)]
    pts += [("length word", end + k) for k in (0, 1, 3)]
    length = u32(pkg, end)
    block = end + 4
    # The header block: the prefix, then points spread over the records and its last bytes.
    pts += [("header", block + k) for k in (0, 2, 3, 4, 8)]
    pts += [("header", block + length * k // 10) for k in range(1, 10)]
    pts += [("header", block + length - k) for k in (7, 6, 4, 1)]
    # The pieces, each a cabinet of the size its header gives.
    lend = image_end(layout)[3]
    at, lat = block + length, lend + 4 + u32(layout, lend)
    piece = 1
    while lat + 12 <= len(layout) and layout[lat:lat + 4] == b"MSCF":
        size = u32(layout, lat + 8)
        cab = layout[lat:lat + size]
        pts += [(r, at + (o - lat)) for r, o in cabinet_points(cab, lat, f"piece {piece}")]
        at, lat, piece = at + size, lat + size, piece + 1
    return sorted({(r, o) for r, o in pts if 0 <= o < len(pkg)}, key=lambda p: p[1])


# --- damage ----------------------------------------------------------------------------------------

def damage(pkg, kind, offset, seed):
    b = bytearray(pkg)
    if kind == "cut":
        return bytes(b[:offset])
    rng = random.Random(seed)
    if kind == "flip":       # one bit of the byte
        b[offset] ^= 1 << rng.randrange(8)
    elif kind == "invert":   # every bit of the byte
        b[offset] ^= 0xFF
    elif kind == "overwrite":  # 16 random bytes
        for k in range(offset, min(offset + 16, len(b))):
            b[k] = rng.randrange(256)
    return bytes(b)


def kinds(region):
    """Every point is flipped, overwritten and cut at; header bytes are also inverted."""
    return ("flip", "invert", "overwrite", "cut") if region in ("header", "length word") else \
        ("flip", "overwrite", "cut")


def make_cases(mode, out, packages):
    os.makedirs(out, exist_ok=True)
    rows = []
    for spec in packages:
        name, _, paths = spec.partition("=")
        path, _, layout_path = paths.partition("@")
        pkg = open(path, "rb").read()
        layout = open(layout_path, "rb").read() if layout_path else pkg
        for region, offset in package_points(pkg, layout):
            for kind in kinds(region):
                rows.append((name, region, kind, offset))
    if mode == "sample":
        # A fixed part of about a hundred cases, spread over the packages, regions and damage kinds.
        rows = rows[::max(1, len(rows) // 100)]
    with open(os.path.join(out, "cases.tsv"), "w") as table:
        for n, (name, region, kind, offset) in enumerate(rows):
            case = f"{name}-{kind}-{offset}"
            path = dict(p.partition("=")[::2] for p in packages)[name].partition("@")[0]
            with open(path, "rb") as f:
                data = damage(f.read(), kind, offset, seed=n * 7919 + offset)
            with open(os.path.join(out, case + ".exe"), "wb") as f:
                f.write(data)
            table.write(f"{case}\t{name}\t{region}\t{kind}\t{offset}\n")
    print(len(rows))


def main(argv):
    if len(argv) == 3 and argv[1] == "payload":
        write_payload(argv[2])
        return 0
    if len(argv) >= 6 and argv[1] == "cases" and argv[2] == "--mode" and argv[4] == "--out":
        make_cases(argv[3], argv[5], argv[6:])
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
