#!/usr/bin/env python3
"""Draws the wizard's pictures and the program icon into src/resources/images/.

  side.bmp     side image of the welcome and finish pages: 164 x 314, 24 bits, no colour table
  header.bmp   header image of the wizard frame: 180 x 75, 8 bits, full 256-entry colour table
  package.ico  program icon: 16 x 16 and 32 x 32, each with 16 colours and with 8 bits per pixel

The motif is an open package (an isometric box) with its lid lifted and small squares, the files,
rising out of it, on an indigo-to-teal ground. Plain Python with no imaging library: the images are
drawn with a small supersampling rasteriser. The generated files are committed, so the build does
not need this script; run it again after changing the drawing:

  python3 scripts/make-images.py
"""
import os
import struct

OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'src', 'resources', 'images')

INDIGO = (31, 42, 86)
TEAL = (15, 139, 141)
BOX_TOP = (255, 214, 120)
BOX_LEFT = (240, 160, 60)
BOX_RIGHT = (205, 118, 40)
LID = (255, 232, 170)
PAPER = (250, 250, 252)
WHITE = (255, 255, 255)


def mix(a, b, t):
    t = max(0.0, min(1.0, t))
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(3))


def inside(poly, x, y):
    """Even-odd test of point (x, y) against a polygon given as a list of points."""
    hit = False
    j = len(poly) - 1
    for i in range(len(poly)):
        xi, yi = poly[i]
        xj, yj = poly[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            hit = not hit
        j = i
    return hit


class Canvas:
    def __init__(self, w, h, background):
        self.w, self.h = w, h
        self.px = [[background(x, y) for x in range(w)] for y in range(h)]

    def polygon(self, poly, colour, alpha=1.0, samples=4):
        xs = [p[0] for p in poly]
        ys = [p[1] for p in poly]
        for y in range(max(0, int(min(ys))), min(self.h, int(max(ys)) + 2)):
            for x in range(max(0, int(min(xs))), min(self.w, int(max(xs)) + 2)):
                n = 0
                for sy in range(samples):
                    for sx in range(samples):
                        if inside(poly, x + (sx + 0.5) / samples, y + (sy + 0.5) / samples):
                            n += 1
                if n:
                    self.px[y][x] = mix(self.px[y][x], colour, alpha * n / (samples * samples))

    def box(self, cx, top, s, lid_open=True):
        """An isometric box whose top corner is at (cx, top) and whose edge is s pixels long."""
        h = s * 0.5  # isometric: a horizontal edge rises half as much as it runs
        t = (cx, top)
        left = (cx - s, top + h)
        right = (cx + s, top + h)
        front = (cx, top + 2 * h)
        depth = s * 0.95
        self.polygon([left, front, (front[0], front[1] + depth), (left[0], left[1] + depth)], BOX_LEFT)
        self.polygon([front, right, (right[0], right[1] + depth), (front[0], front[1] + depth)], BOX_RIGHT)
        self.polygon([t, right, front, left], mix(BOX_RIGHT, (60, 30, 10), 0.45))  # the open inside
        if lid_open:
            lift = s * 0.55  # the lid stands up behind the box, hinged on its back edge
            self.polygon([t, right, (right[0], right[1] - lift), (t[0], t[1] - lift)], LID)
            self.polygon([left, t, (t[0], t[1] - lift), (left[0], left[1] - lift)], mix(LID, BOX_TOP, 0.5))
        return front

    def square(self, x, y, size, colour, alpha=1.0):
        self.polygon([(x, y), (x + size, y), (x + size, y + size), (x, y + size)], colour, alpha)


def side_image():
    w, h = 164, 314

    def ground(x, y):
        c = mix(INDIGO, TEAL, (y + 0.35 * x) / (h + 0.35 * w))
        return c

    c = Canvas(w, h, ground)
    # Soft diagonal bands for depth.
    for k, a in ((0, 0.07), (1, 0.05), (2, 0.04)):
        off = 60 + k * 95
        c.polygon([(0, off), (w, off - 80), (w, off - 40), (0, off + 40)], WHITE, a, samples=2)
    # Files rising out of the package.
    for x, y, s, a in ((70, 92, 16, 0.95), (92, 70, 13, 0.85), (58, 58, 10, 0.7), (86, 40, 8, 0.55),
                       (72, 22, 6, 0.4)):
        c.square(x, y, s, PAPER, a)
    c.box(82, 150, 50)
    # A thin base line under the box, as a shelf.
    c.polygon([(16, 262), (148, 262), (148, 264), (16, 264)], WHITE, 0.35)
    return c


def header_image():
    w, h = 180, 75

    def ground(x, y):
        # White at the left (the header strip is white), the brand colours towards the right.
        t = max(0.0, (x - 60) / 120.0)
        return mix(WHITE, mix(INDIGO, TEAL, y / h), t * t)

    c = Canvas(w, h, ground)
    for x, y, s, a in ((140, 10, 9, 0.95), (154, 4, 7, 0.8), (128, 2, 6, 0.6)):
        c.square(x, y, s, PAPER, a)
    c.box(142, 26, 24)
    return c


def bmp_24(canvas):
    w, h = canvas.w, canvas.h
    stride = (w * 3 + 3) & ~3
    rows = []
    for y in range(h - 1, -1, -1):  # bottom-up
        row = b''.join(bytes((b, g, r)) for r, g, b in canvas.px[y])
        rows.append(row + b'\0' * (stride - w * 3))
    bits = b''.join(rows)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 24, 0, len(bits), 2835, 2835, 0, 0)
    return info, bits


def quantise(pixels, count):
    """A palette of at most `count` colours: the most frequent colours after rounding to 5 bits per
    channel, then each pixel mapped to its nearest palette entry."""
    freq = {}
    for p in pixels:
        q = tuple(v & 0xF8 for v in p)
        freq[q] = freq.get(q, 0) + 1
    palette = [WHITE] + [c for c, _ in sorted(freq.items(), key=lambda kv: -kv[1]) if c != (248, 248, 248)]
    palette = palette[:count]
    while len(palette) < count:
        palette.append((0, 0, 0))
    cache = {}

    def nearest(p):
        if p not in cache:
            cache[p] = min(range(len(palette)),
                           key=lambda i: sum((palette[i][k] - p[k]) ** 2 for k in range(3)))
        return cache[p]

    return palette, nearest


def bmp_8(canvas):
    w, h = canvas.w, canvas.h
    palette, nearest = quantise([p for row in canvas.px for p in row], 256)
    stride = (w + 3) & ~3
    bits = b''.join(bytes(nearest(p) for p in canvas.px[y]) + b'\0' * (stride - w) for y in range(h - 1, -1, -1))
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette)
    info = struct.pack('<IiiHHIIiiII', 40, w, h, 1, 8, 0, len(bits), 2835, 2835, 256, 0)
    return info + table, bits


def write_bmp(path, info, bits):
    offset = 14 + len(info)
    with open(path, 'wb') as f:
        f.write(struct.pack('<2sIHHI', b'BM', offset + len(bits), 0, 0, offset))
        f.write(info + bits)


ICON_COLOURS = 16  # entries of the 8-bit icons' colour tables

VGA16 = [(0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128), (0, 128, 128),
         (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0), (0, 0, 255),
         (255, 0, 255), (0, 255, 255), (255, 255, 255)]


def icon_canvas(size):
    """The box on a rounded teal tile; pixels outside the tile are transparent (None)."""
    r = size * 0.22

    def ground(x, y):
        cx = min(max(x + 0.5, r), size - r)
        cy = min(max(y + 0.5, r), size - r)
        if (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 > r * r:
            return None
        return mix(INDIGO, TEAL, (x + y) / (2 * size))

    c = Canvas(size, size, ground)
    mask = [[p is None for p in row] for row in c.px]
    c.px = [[p if p is not None else (0, 0, 0) for p in row] for row in c.px]
    if size >= 32:
        c.square(17, 3, 5, PAPER)
        c.square(11, 6, 4, PAPER, 0.8)
    s = size * 0.34
    c.box(size / 2, size * 0.36, s, lid_open=size >= 32)
    for y in range(size):
        for x in range(size):
            if mask[y][x]:
                c.px[y][x] = (0, 0, 0)
    return c, mask


def icon_image(size, bpp):
    c, mask = icon_canvas(size)
    if bpp == 4:
        palette = VGA16
        cache = {}

        def nearest(p):
            if p not in cache:
                cache[p] = min(range(16), key=lambda i: sum((palette[i][k] - p[k]) ** 2 for k in range(3)))
            return cache[p]
    else:
        # 8 bits per pixel with a short colour table: the icons use few colours, and the stub's
        # size counts every table byte.
        palette, nearest = quantise([p for row in c.px for p in row], ICON_COLOURS)
    stride = ((size * bpp + 31) // 32) * 4
    rows = []
    for y in range(size - 1, -1, -1):
        idx = [nearest(p) for p in c.px[y]]
        if bpp == 8:
            row = bytes(idx)
        else:
            row = bytes((idx[i] << 4) | idx[i + 1] for i in range(0, size, 2))
        rows.append(row + b'\0' * (stride - len(row)))
    xor = b''.join(rows)
    mstride = ((size + 31) // 32) * 4
    and_rows = []
    for y in range(size - 1, -1, -1):
        bits = 0
        for x in range(size):
            if mask[y][x]:
                bits |= 1 << (mstride * 8 - 1 - x)
        and_rows.append(bits.to_bytes(mstride, 'big'))
    andmask = b''.join(and_rows)
    colours = 16 if bpp == 4 else ICON_COLOURS
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in palette[:colours])
    used = 0 if bpp == 4 else colours
    info = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, bpp, 0, len(xor) + len(andmask), 0, 0, used, 0)
    return info + table + xor + andmask, 1 << bpp


def write_ico(path, images):
    head = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b''
    data = b''
    for size, bpp in images:
        blob, colours = icon_image(size, bpp)
        entries += struct.pack('<BBBBHHII', size, size, colours if colours < 256 else 0, 0, 1, bpp, len(blob),
                               offset + len(data))
        data += blob
    with open(path, 'wb') as f:
        f.write(head + entries + data)


def main():
    os.makedirs(OUT, exist_ok=True)
    write_bmp(os.path.join(OUT, 'side.bmp'), *bmp_24(side_image()))
    write_bmp(os.path.join(OUT, 'header.bmp'), *bmp_8(header_image()))
    write_ico(os.path.join(OUT, 'package.ico'), [(32, 8), (16, 8), (32, 4), (16, 4)])


if __name__ == '__main__':
    main()
