#!/usr/bin/env python3
"""Inputs of the Win32 cross-check (run-cabcheck.sh): payload files for the cabinets, raw MSZIP payload
records for cabcheck --mszip and --cuts, damaged copies of a cabinet, and the listing a cabinet of the
payload must give. Everything is made from fixed seeds, so both builds see the same bytes on every run.

  make-inputs.py payload DIR           the payload tree
  make-inputs.py codecs DIR            the payloads of the LZX and Quantum cabinets
  make-inputs.py blocks DIR            raw MSZIP records, one file per case
  make-inputs.py damage CABINET DIR    damaged copies of CABINET; prints "NAME CODE" per copy
  make-inputs.py expect DIR            "NAME SIZE CRC" per payload file, names as the cabinet stores them
"""
import os
import random
import struct
import sys
import zlib

BLOCK = 32768
WORDS = ("the of and to in is was for on that with as by at from this have not are but be were which "
         "cabinet folder block stream window match length distance literal header reserve").split()


def text(rng, size):
    out = []
    n = 0
    while n < size:
        w = rng.choice(WORDS) + (".\n" if rng.random() < 0.08 else " ")
        out.append(w)
        n += len(w)
    return "".join(out).encode()[:size]


def skewed(rng, size):
    # Byte frequencies falling off like a Fibonacci series give the longest Huffman codes zlib writes.
    weights, a, b = [], 1, 1
    for _ in range(26):
        weights.append(a)
        a, b = b, a + b
    weights.reverse()
    return bytes(rng.choices(range(0x41, 0x41 + 26), weights=weights, k=size))


def far_copies(rng, size):
    # Text with pieces copied from 16 to 32 KiB back: distances with 12 and 13 extra bits, and in a
    # cabinet matches that reach from one data block into the previous one.
    out = bytearray(text(rng, 40000))
    while len(out) < size:
        if rng.random() < 0.5:
            back = rng.randint(16385, 32768)
            n = rng.randint(3, 258)
            start = len(out) - back
            for i in range(n):
                out.append(out[start + i])
        else:
            out += skewed(rng, rng.randint(1, 40)) if rng.random() < 0.5 else text(rng, rng.randint(1, 200))
    return bytes(out[:size])


def runs(rng, size):
    out = bytearray()
    while len(out) < size:
        period = rng.choice([1, 1, 2, 3, 4, 7, 8, 9, 16])
        unit = bytes(rng.randrange(256) for _ in range(period))
        out += unit * (rng.randint(1, 6000) // period + 1)
    return bytes(out[:size])


def write_tree(top, files):
    for name, data in files.items():
        path = os.path.join(top, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)


def payload(top):
    rng = random.Random(0x5A17)
    files = {
        "empty.txt": b"",
        "one.bin": b"\x00",
        "random.bin": rng.randbytes(70000),
        "runs.bin": runs(rng, 150000),
        "skewed.bin": skewed(rng, 120000),
        "big.bin": far_copies(rng, 1300000),  # more than 1 MiB: about 40 chained blocks
        "text/short.txt": text(rng, 100),
        "text/medium.txt": text(rng, 9000),
        "text/long.txt": text(rng, 70001),
    }
    for i in range(200):
        files["many/f%03d.dat" % i] = rng.randbytes(rng.choice([0, 1, 2, 3, 17, 60]))
    write_tree(top, files)


def records_table(rng, size):
    """A table of 16-byte records: most fields repeat those of a record a few rows up, so matches start
    on record boundaries and their offsets share their low three bits (aligned-offset blocks)."""
    out = bytearray()
    rows = []
    while len(out) < size:
        if rows and rng.random() < 0.7:
            row = bytearray(rows[-rng.randint(1, min(len(rows), 64))])
            row[0:4] = struct.pack("<I", len(rows))
            if rng.random() < 0.5:
                row[8 + rng.randrange(8)] = rng.randrange(256)
        else:
            fields = struct.pack("<IHH", len(rows), rng.randrange(40), rng.randrange(3))
            row = bytearray(fields + rng.randbytes(8))
        rows.append(bytes(row))
        out += row
    return bytes(out[:size])


def x86_like(rng, size):
    """Bytes with calls (E8 and a small displacement) among them: the decoder undoes the call
    translation on them."""
    out = bytearray()
    while len(out) < size:
        if rng.random() < 0.15:
            out += b"\xe8" + struct.pack("<i", rng.randint(-60000, 60000))
        else:
            out += rng.choice([b"\x55\x8b\xec", b"\x8b\x45\x08", b"\x83\xc4\x04", b"\x5d\xc3", b"\x50",
                               b"\x6a\x00", b"\x85\xc0\x74\x05", b"\x33\xc0"])
    return bytes(out[:size])


def very_far_copies(rng, size):
    """Random bytes (uncompressed blocks), then pieces of them copied from 256 to 512 KiB back with a
    little text between: in a 2 MiB LZX window their offsets take 17 extra bits, more than any other
    read of the decoder. In the second half of the copies the offsets are multiples of 8, which makes
    aligned-offset blocks pay."""
    base = 270000
    out = bytearray(rng.randbytes(base))
    while len(out) < size:
        back = rng.randint(262144, min(len(out), 1 << 19))
        if len(out) > (base + size) // 2:
            back &= ~7
        n = rng.randint(20, 600)
        start = len(out) - back
        out += out[start:start + n]
        out += text(rng, rng.randint(1, 60))
    return bytes(out[:size])


def codecs(top):
    """Inputs large enough that the LZX and Quantum decoders spend most of their time in their fast
    loops, with every kind of match those loops take. DIR/all suits every window; DIR/far is for the
    large windows."""
    rng = random.Random(0x1A2C)
    files = {
        # First in the folder: the folder's first frame decides whether calls are translated.
        "all/code.bin": x86_like(rng, 60000),
        "all/records.bin": records_table(rng, 120000),
        "all/skewed.bin": skewed(rng, 50000),  # the longest codes
        "all/runs.bin": runs(rng, 80000),  # long matches, repeated offsets
        "all/random.bin": rng.randbytes(30000),  # incompressible
        "all/text.txt": text(rng, 60001),
        "far/far.txt": very_far_copies(rng, 500000),
    }
    write_tree(top, files)


def mszip_chain(blocks, level=9, strategy=zlib.Z_DEFAULT_STRATEGY, flush_every=0):
    """MSZIP payloads of consecutive blocks, each a deflate stream that may copy from the one before."""
    out, previous = [], None
    for data in blocks:
        args = dict(zdict=previous) if previous else {}
        c = zlib.compressobj(level, zlib.DEFLATED, -15, 9, strategy, **args)
        if flush_every:
            body = b"".join(c.compress(data[i:i + flush_every]) + c.flush(zlib.Z_FULL_FLUSH)
                            for i in range(0, len(data), flush_every))
        else:
            body = c.compress(data)
        out.append(b"CK" + body + c.flush())
        previous = data
    return out


class BitWriter:
    """Deflate's bit order: fields least significant bit first, Huffman codes most significant first."""

    def __init__(self):
        self.out, self.acc, self.count = bytearray(), 0, 0

    def bits(self, value, count):
        self.acc |= value << self.count
        self.count += count
        while self.count >= 8:
            self.out.append(self.acc & 0xFF)
            self.acc >>= 8
            self.count -= 8

    def code(self, code, length):
        self.bits(int(format(code, "0%db" % length)[::-1], 2), length)

    def done(self):
        return bytes(self.out) + (bytes([self.acc]) if self.count else b"")


def canonical(lengths):
    codes, code = {}, 0
    for length in range(1, 16):
        for symbol, n in enumerate(lengths):
            if n == length:
                codes[symbol] = (code, length)
                code += 1
        code <<= 1
    return codes


def staircase(symbols, size):
    """Lengths 1, 2, ..., 14, 15, 15 for the symbols in this order: a complete code with 15-bit codes."""
    lengths = [0] * size
    for i, symbol in enumerate(symbols):
        lengths[symbol] = min(i + 1, 15)
    return lengths


LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99, 115,
               131, 163, 195, 227, 258]
LENGTH_EXTRA = [0] * 8 + [n // 4 for n in range(4, 24)] + [0]
DISTANCE_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769, 1025, 1537,
                 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577]
DISTANCE_EXTRA = [0, 0, 0, 0] + [n // 2 for n in range(2, 28)]


def long_codes(rng, size):
    """One dynamic deflate block that zlib would not write: its longest literal/length and distance codes
    are 15 bits, and belong to length symbol 284 (5 extra bits) and distance symbols 28 and 29 (13 extra
    bits), so that a match takes 48 bits, more than a 32-bit buffer holds after one refill. Matches reach
    up to 32768 bytes back: the previous block must be a full one. Returns the payload."""
    literal_order = [97, 257, 98, 258, 265, 99, 269, 273, 100, 277, 281, 101, 283, 280, 284, 256]
    distance_order = list(range(14)) + [29, 28]
    lengths = staircase(literal_order, 286) + staircase(distance_order, 30)
    literals, distances = canonical(lengths[:286]), canonical(lengths[286:])
    w = BitWriter()
    w.bits(1, 1)  # last block
    w.bits(2, 2)  # dynamic
    w.bits(286 - 257, 5)
    w.bits(30 - 1, 5)
    w.bits(19 - 4, 4)
    for symbol in (16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15):
        w.bits(4 if symbol < 16 else 0, 3)  # code-length symbols 0-15, four bits each
    for n in lengths:
        w.code(n, 4)
    written, symbols = 0, literal_order[:-1]
    while True:
        symbol = rng.choice(symbols + [284, 284])
        length = 1 if symbol < 256 else LENGTH_BASE[symbol - 257]
        extra = rng.getrandbits(LENGTH_EXTRA[symbol - 257]) if symbol > 256 else 0
        if length + extra > 258 or written + length + extra > size:
            if symbol != 284 and written + length <= size:
                continue
            break
        w.code(*literals[symbol])
        if symbol > 256:
            w.bits(extra, LENGTH_EXTRA[symbol - 257])
            d = rng.choice(distance_order + [29, 28, 29])
            w.code(*distances[d])
            w.bits(rng.getrandbits(DISTANCE_EXTRA[d]), DISTANCE_EXTRA[d])
        written += length + extra
    w.code(*literals[256])
    return b"CK" + w.done(), written


def checked_long_codes(rng, history, size):
    payload, written = long_codes(rng, size)
    d = zlib.decompressobj(-15, zdict=history)
    assert len(d.decompress(payload[2:])) == written and d.eof, "the long-code block does not inflate"
    return payload, written


def records(payloads, wanted=None):
    return b"".join(struct.pack("<II", len(p), BLOCK if wanted is None else wanted[i]) + p
                    for i, p in enumerate(payloads))


def blocks(top):
    os.makedirs(top, exist_ok=True)
    rng = random.Random(0xB10C)
    far = far_copies(rng, 5 * BLOCK)
    chunks = [far[i:i + BLOCK] for i in range(0, len(far), BLOCK)]
    skew = [skewed(rng, BLOCK), skewed(rng, 9000)]
    mixed = [text(rng, BLOCK), rng.randbytes(3000) + runs(rng, 20000) + text(rng, 9768)]
    # A second block that is the first one's pieces in another order: nearly every match reaches back
    # into the previous block, and many wrap from its end to the output's start.
    first = text(rng, BLOCK)
    pieces = [first[i:i + 700] for i in range(0, BLOCK, 700)]
    rng.shuffle(pieces)
    cases = {
        "chain": records(mszip_chain(chunks)),
        "fixed": records(mszip_chain(chunks, strategy=zlib.Z_FIXED)),
        "stored": records(mszip_chain(chunks[:2] + [b"", b"x"], level=0)),
        "skewed": records(mszip_chain(skew)),
        "flushed": records(mszip_chain(mixed, flush_every=5000)),
        # The output asked for ends inside a match, and inside a stored block.
        "clipped": records(mszip_chain(chunks[:2]), [BLOCK, 1000])
        + records(mszip_chain([chunks[2]], level=0), [777]),
    }
    long_payload, long_size = checked_long_codes(rng, chunks[0], 30000)
    cases["long-codes"] = records(mszip_chain([chunks[0]]) + [long_payload], [BLOCK, long_size])
    # Cut at every length: small last blocks keep the sweep quick, and each asks for its true size, as
    # a cut payload would otherwise be decoded on into appended zero bytes up to a full block.
    cuts = {
        "cut-wrap": [first, b"".join(pieces)[:6000]],
        "cut-far": [chunks[0], chunks[1][:9000]],
        "cut-fixed": [chunks[0], chunks[1][:5000]],
        "cut-skewed": [skewed(rng, 6000)],
        "cut-runs": [runs(rng, 30000)],
        "cut-flushed": [text(rng, 3000) + rng.randbytes(300) + text(rng, 2000)],
    }
    options = {"cut-fixed": dict(strategy=zlib.Z_FIXED), "cut-flushed": dict(flush_every=1000)}
    for name, data in cases.items():
        with open(os.path.join(top, name + ".mszip"), "wb") as f:
            f.write(data)
    long_payload, long_size = checked_long_codes(rng, chunks[0], 4000)
    with open(os.path.join(top, "cut-long-codes.cuts"), "wb") as f:
        f.write(records(mszip_chain([chunks[0]]) + [long_payload], [BLOCK, long_size]))
    for name, data in cuts.items():
        wanted = [BLOCK] * (len(data) - 1) + [len(data[-1])]
        with open(os.path.join(top, name + ".cuts"), "wb") as f:
            f.write(records(mszip_chain(data, **options.get(name, {})), wanted))


def data_blocks(cab):
    """(folder entry offset, compression type, [(block header offset, payload offset, payload size)])."""
    flags = struct.unpack_from("<H", cab, 30)[0]
    folders = struct.unpack_from("<H", cab, 26)[0]
    at, folder_reserve, data_reserve = 36, 0, 0
    if flags & 4:
        header_reserve, folder_reserve, data_reserve = struct.unpack_from("<HBB", cab, 36)
        at += 4 + header_reserve
    for _ in range(bin(flags & 3).count("1") * 2):  # previous/next cabinet and disk names
        at = cab.index(b"\0", at) + 1
    result = []
    for _ in range(folders):
        start, count, kind = struct.unpack_from("<IHH", cab, at)
        blocks, p = [], start
        for _ in range(count):
            size = struct.unpack_from("<H", cab, p + 4)[0]
            blocks.append((p, p + 8 + data_reserve, size))
            p += 8 + data_reserve + size
        result.append((at, kind, blocks))
        at += 8 + folder_reserve
    return result


def damage(cabinet, top):
    """Damaged copies, each with the reader error it must give on both builds."""
    os.makedirs(top, exist_ok=True)
    with open(cabinet, "rb") as f:
        cab = f.read()
    folder_at, kind, blocks = data_blocks(cab)[0]
    assert kind == 1 and len(blocks) > 8, "damage needs a long MSZIP folder"

    def patched(*edits):
        b = bytearray(cab)
        for offset, data in edits:
            b[offset:offset + len(data)] = data
        return bytes(b)

    def unchecked(index, fill_from, fill):
        # The block's checksum set to 0 (none), its payload overwritten from `fill_from` on.
        header, start, size = blocks[index]
        edits = [(header, b"\0\0\0\0")]
        if fill:
            edits.append((start + fill_from, fill * (size - fill_from)))
        return edits

    _, start, size = blocks[5]
    cases = [
        ("signature", 2, patched((0, b"MSCX"))),
        ("version", 3, patched((24, b"\x04\x01"))),
        ("cut-short", 4, cab[:blocks[6][1] + blocks[6][2] // 2]),
        ("checksum", 4, patched((start + size // 2, bytes([cab[start + size // 2] ^ 0x10])))),
        ("method", 6, patched((folder_at + 6, b"\x05\x00"))),
        # A block whose first deflate block header is the reserved type 3.
        ("bad-block-type", 7, patched(*unchecked(5, 2, b"\xff"))),
        # The second half of a block replaced by bytes of one kind or another, without a checksum: the
        # codes run out of real bits before the block is full, which the decoder must report.
        ("garbage-ff", 7, patched(*unchecked(6, size // 2, b"\xff"))),
        ("garbage-00", 7, patched(*unchecked(7, size // 2, b"\x00"))),
        ("garbage-a5", 7, patched(*unchecked(8, size // 2, b"\xa5"))),
    ]
    # One block's payload cut to two thirds (its size field too, no checksum): the decoder must not take
    # the zero bytes it appends past the end for data.
    h3, s3, n3 = blocks[3]
    keep = n3 * 2 // 3
    short = bytearray(patched(*unchecked(3, 0, None), (h3 + 4, struct.pack("<H", keep))))
    del short[s3 + keep:s3 + n3]
    cases.append(("short-payload", 7, bytes(short)))
    for name, code, data in cases:
        with open(os.path.join(top, name + ".cab"), "wb") as f:
            f.write(data)
        print(name, code)


def expect(top):
    for folder, _, names in os.walk(top):
        for name in names:
            path = os.path.join(folder, name)
            with open(path, "rb") as f:
                data = f.read()
            stored = os.path.relpath(path, top).replace(os.sep, "\\")
            print("%s %d %08x" % (stored, len(data), zlib.crc32(data)))


if __name__ == "__main__":
    command, args = sys.argv[1], sys.argv[2:]
    commands = {"payload": payload, "codecs": codecs, "blocks": blocks, "damage": damage, "expect": expect}
    commands[command](*args)
