#!/usr/bin/env python3
"""Draws the updater's icon and writes it as src/res/Varnel.ico.

The picture is a green arrow pointing down into an open blue box: "files go into the
game". It is described once, in a unit square, as signed-distance shapes, and rendered at
16, 32, 48 and 256 pixels with supersampling, so every size is drawn rather than scaled.

The icon file holds four 32-bit images: 16, 32 and 48 as DIBs with an alpha channel (what
every Windows version reads), 256 as PNG (the form Windows expects for that size).

Only the standard library is used; the PNG writer is the few lines below.

Usage:
  scripts/make-icon.py                 writes src/res/Varnel.ico
  scripts/make-icon.py --output FILE   writes FILE
  scripts/make-icon.py --check FILE    exits 1 unless FILE holds exactly the images this
                                       script draws (compares pixels, not compressed bytes,
                                       so a different zlib does not matter)
"""

import argparse
import math
import os
import struct
import sys
import zlib

SIZES = (16, 32, 48, 256)
PNG_FROM = 256  # images at least this large are stored as PNG

# Samples per pixel along each axis: small images need more to keep their edges smooth.
SUPERSAMPLING = {16: 8, 32: 6, 48: 5, 256: 3}

# Colours, as (red, green, blue).
BOX_TOP = (74, 127, 200)
BOX_BOTTOM = (36, 72, 140)
BOX_RIM = (28, 52, 104)
BOX_INSIDE = (22, 40, 82)
ARROW_TOP = (88, 200, 108)
ARROW_BOTTOM = (30, 150, 64)
ARROW_EDGE = (255, 255, 255)


# --- Shapes: signed distances in the unit square (negative inside), y grows downwards ---

def sd_rounded_box(x, y, left, top, right, bottom, radius):
    cx, cy = (left + right) / 2, (top + bottom) / 2
    hx, hy = (right - left) / 2 - radius, (bottom - top) / 2 - radius
    qx, qy = abs(x - cx) - hx, abs(y - cy) - hy
    outside = math.hypot(max(qx, 0.0), max(qy, 0.0))
    inside = min(max(qx, qy), 0.0)
    return outside + inside - radius


def sd_polygon(x, y, points):
    """Distance to a simple polygon (any winding), exact for every point."""
    d = float("inf")
    sign = 1.0
    n = len(points)
    for i in range(n):
        ax, ay = points[i]
        bx, by = points[i - 1]
        ex, ey = bx - ax, by - ay
        wx, wy = x - ax, y - ay
        t = max(0.0, min(1.0, (wx * ex + wy * ey) / (ex * ex + ey * ey)))
        dx, dy = wx - ex * t, wy - ey * t
        d = min(d, dx * dx + dy * dy)
        c1 = y >= ay
        c2 = y < by
        c3 = ex * wy > ey * wx
        if (c1 and c2 and c3) or (not c1 and not c2 and not c3):
            sign = -sign
    return sign * math.sqrt(d)


ARROW = [(0.39, 0.05), (0.61, 0.05), (0.61, 0.38), (0.80, 0.38),
         (0.50, 0.70), (0.20, 0.38), (0.39, 0.38)]
ARROW_EDGE_WIDTH = 0.045

BOX = (0.10, 0.50, 0.90, 0.93, 0.07)          # left, top, right, bottom, corner radius
BOX_OPENING = (0.17, 0.50, 0.83, 0.60, 0.025)  # the dark inside seen through the top
BOX_RIM_WIDTH = 0.03


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def colour_at(x, y):
    """The picture's colour at a point, or None where it is transparent. Later layers
    cover earlier ones."""
    colour = None
    box = sd_rounded_box(x, y, *BOX)
    if box <= 0:
        t = (y - BOX[1]) / (BOX[3] - BOX[1])
        colour = BOX_RIM if box > -BOX_RIM_WIDTH else lerp(BOX_TOP, BOX_BOTTOM, t)
        if sd_rounded_box(x, y, *BOX_OPENING) <= 0:
            colour = BOX_INSIDE
    arrow = sd_polygon(x, y, ARROW)
    if arrow <= ARROW_EDGE_WIDTH and y < BOX[1] + 0.02:
        # The white edge separates the arrow from the box only above the box's top: inside
        # the box the arrow is seen going in.
        colour = ARROW_EDGE
    if arrow <= 0:
        t = (y - ARROW[0][1]) / (ARROW[4][1] - ARROW[0][1])
        colour = lerp(ARROW_TOP, ARROW_BOTTOM, t)
    return colour


def render(size):
    """Returns size*size pixels, top row first, each (r, g, b, a) with straight alpha."""
    n = SUPERSAMPLING[size]
    samples = n * n
    pixels = []
    for py in range(size):
        for px in range(size):
            r = g = b = 0.0
            covered = 0
            for sy in range(n):
                y = (py + (sy + 0.5) / n) / size
                for sx in range(n):
                    x = (px + (sx + 0.5) / n) / size
                    c = colour_at(x, y)
                    if c is not None:
                        r += c[0]
                        g += c[1]
                        b += c[2]
                        covered += 1
            if covered == 0:
                pixels.append((0, 0, 0, 0))
            else:
                pixels.append((round(r / covered), round(g / covered), round(b / covered),
                               round(255 * covered / samples)))
    return pixels


# --- Encoding ---

def png_chunk(kind, data):
    return (struct.pack(">I", len(data)) + kind + data
            + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF))


def encode_png(size, pixels):
    raw = bytearray()
    for row in range(size):
        raw.append(0)  # filter type None
        for r, g, b, a in pixels[row * size:(row + 1) * size]:
            raw += bytes((r, g, b, a))
    ihdr = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)  # 8-bit RGBA
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr)
            + png_chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + png_chunk(b"IEND", b""))


def encode_dib(size, pixels):
    """BITMAPINFOHEADER, BGRA rows bottom-up, then the 1-bit AND mask (set = transparent)."""
    mask_stride = ((size + 31) // 32) * 4
    colour = bytearray()
    mask = bytearray()
    for row in reversed(range(size)):
        line = pixels[row * size:(row + 1) * size]
        bits = bytearray(mask_stride)
        for i, (r, g, b, a) in enumerate(line):
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(colour) + len(mask), 0, 0, 0, 0)
    return header + bytes(colour) + bytes(mask)


def encode_ico(images):
    """images: list of (size, encoded image)."""
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in images:
        side = 0 if size >= 256 else size
        out += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for _, data in images:
        out += data
    return bytes(out)


# --- Decoding, for --check ---

def decode_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos = 8
    idat = bytearray()
    width = height = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, ctype, _, _, interlace = struct.unpack(">IIBBBBB", body)
            if (depth, ctype, interlace) != (8, 6, 0):
                raise ValueError("PNG is not 8-bit RGBA, non-interlaced")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(bytes(idat))
    stride = width * 4
    pixels = []
    previous = bytearray(stride)
    for row in range(height):
        start = row * (stride + 1)
        ftype = raw[start]
        line = bytearray(raw[start + 1:start + 1 + stride])
        for i in range(stride):
            left = line[i - 4] if i >= 4 else 0
            up = previous[i]
            upleft = previous[i - 4] if i >= 4 else 0
            if ftype == 1:
                line[i] = (line[i] + left) & 0xFF
            elif ftype == 2:
                line[i] = (line[i] + up) & 0xFF
            elif ftype == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif ftype == 4:
                p = left + up - upleft
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - upleft)
                pred = left if pa <= pb and pa <= pc else (up if pb <= pc else upleft)
                line[i] = (line[i] + pred) & 0xFF
            elif ftype != 0:
                raise ValueError("bad PNG filter")
        pixels += [tuple(line[i:i + 4]) for i in range(0, stride, 4)]
        previous = line
    return width, pixels


def decode_dib(data):
    _, width, height2, _, bits = struct.unpack("<IiiHH", data[:16])
    if bits != 32 or height2 != width * 2:
        raise ValueError("DIB is not 32-bit square")
    rows = []
    for row in range(width):
        start = 40 + row * width * 4
        rows.append([(data[i + 2], data[i + 1], data[i], data[i + 3])
                     for i in range(start, start + width * 4, 4)])
    return width, [p for row in reversed(rows) for p in row]


def decode_ico(data):
    reserved, kind, count = struct.unpack("<HHH", data[:6])
    if reserved != 0 or kind != 1:
        raise ValueError("not an icon file")
    images = []
    for i in range(count):
        w, h, _, _, planes, bits, length, offset = struct.unpack(
            "<BBBBHHII", data[6 + 16 * i:22 + 16 * i])
        body = data[offset:offset + length]
        size, pixels = decode_png(body) if body[:4] == b"\x89PNG" else decode_dib(body)
        if (w or 256) != size or (h or 256) != size or planes != 1 or bits != 32:
            raise ValueError(f"directory entry {i} does not describe its image")
        images.append((size, pixels))
    return images


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    group = parser.add_mutually_exclusive_group()
    group.add_argument("--output", default=os.path.join(root, "src", "res", "Varnel.ico"))
    group.add_argument("--check", metavar="FILE")
    args = parser.parse_args()

    drawn = [(size, render(size)) for size in SIZES]
    if args.check:
        with open(args.check, "rb") as f:
            stored = decode_ico(f.read())
        if [s for s, _ in stored] != list(SIZES):
            print(f"{args.check}: sizes {[s for s, _ in stored]}, expected {list(SIZES)}")
            return 1
        for (size, want), (_, have) in zip(drawn, stored):
            wrong = sum(1 for a, b in zip(want, have) if a != b)
            if wrong:
                print(f"{args.check}: {wrong} pixels of the {size}x{size} image differ "
                      f"from the drawing; run scripts/make-icon.py")
                return 1
        print(f"{args.check}: matches the drawing")
        return 0

    images = [(size, encode_png(size, px) if size >= PNG_FROM else encode_dib(size, px))
              for size, px in drawn]
    with open(args.output, "wb") as f:
        f.write(encode_ico(images))
    print(f"wrote {args.output}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
