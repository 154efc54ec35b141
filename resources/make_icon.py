#!/usr/bin/env python3
"""Draws Quillmere's icon, a quill over an "@" on a rounded teal tile, into quillmere.ico.

Standard library only. Every size is drawn from the same shapes at 4x4 supersampling, so each
image is sharp at its own size rather than scaled from another. The 16, 32 and 48 px images are
stored as 32-bit BMP entries (what every Windows version reads); the 256 px one as PNG.

    python3 resources/make_icon.py resources/quillmere.ico
"""
import math
import struct
import sys
import zlib

SIZES = (16, 32, 48, 256)
SUPERSAMPLE = 4

TILE = (0x1F, 0x6F, 0x78)      # deep teal
TILE_EDGE = (0x16, 0x52, 0x59)
RING = (0xF4, 0xF1, 0xE8)      # paper white
QUILL = (0xE8, 0xA8, 0x38)     # amber
QUILL_SHAFT = (0x8A, 0x4B, 0x12)


def rounded_square(x, y, radius):
    """Signed distance to a square of half-size 1 with rounded corners (unit space)."""
    qx, qy = abs(x) - (1 - radius), abs(y) - (1 - radius)
    outside = math.hypot(max(qx, 0), max(qy, 0))
    return outside + min(max(qx, qy), 0) - radius


def segment_distance(px, py, ax, ay, bx, by):
    abx, aby = bx - ax, by - ay
    t = ((px - ax) * abx + (py - ay) * aby) / (abx * abx + aby * aby)
    t = max(0.0, min(1.0, t))
    return math.hypot(px - (ax + t * abx), py - (ay + t * aby)), t


def at_sign(x, y):
    """True where the "@" is drawn: an open outer ring with a tail and an inner "a" bowl."""
    r = math.hypot(x, y)
    angle = math.atan2(y, x)
    outer = 0.50 < r < 0.64 and not (-0.15 < angle < 0.55)
    bowl = abs(math.hypot(x + 0.02, y) - 0.24) < 0.085
    stem, _ = segment_distance(x, y, 0.24, -0.26, 0.24, 0.16)
    tail, _ = segment_distance(x, y, 0.24, 0.16, 0.60, 0.06)
    return outer or bowl or stem < 0.075 or tail < 0.07


def quill(x, y):
    """Colour of the quill at (x, y), or None: a feather from upper right to a nib at lower left."""
    ax, ay, bx, by = 0.72, -0.80, -0.40, 0.62
    d, t = segment_distance(x, y, ax, ay, bx, by)
    # The vane widens from the top, is widest two fifths down, and tapers to the nib.
    width = 0.15 * math.sin(math.pi * min(t / 0.9, 1.0)) ** 0.8 if t < 0.9 else 0.0
    shaft, _ = segment_distance(x, y, ax, ay, -0.52, 0.78)
    if shaft < 0.022 + 0.01 * (1 - t):
        return QUILL_SHAFT
    if d < width:
        # Barbs: thin darker lines across the vane.
        side = (x - ax) * (by - ay) - (y - ay) * (bx - ax)
        barb = math.sin(t * 48 + (1 if side > 0 else -1) * d * 30)
        return QUILL if barb < 0.75 else QUILL_SHAFT
    return None


def pixel(x, y):
    """RGBA of one sample in unit space (-1..1 both ways, y down)."""
    edge = rounded_square(x, y, 0.30)
    if edge > 0:
        return (0, 0, 0, 0)
    colour = quill(x, y)
    if colour is None:
        if at_sign((x + 0.12) * 1.1, (y + 0.05) * 1.1):
            colour = RING
        else:
            colour = TILE_EDGE if edge > -0.07 else TILE
    return colour + (255,)


def render(size):
    rows = []
    n = SUPERSAMPLE
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0, 0]
            for sy in range(n):
                for sx in range(n):
                    x = ((px + (sx + 0.5) / n) / size) * 2 - 1
                    y = ((py + (sy + 0.5) / n) / size) * 2 - 1
                    r, g, b, a = pixel(x, y)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            alpha = acc[3] / (n * n)
            if acc[3] == 0:
                row.append((0, 0, 0, 0))
            else:
                row.append(tuple(round(c / acc[3]) for c in acc[:3]) + (round(alpha),))
        rows.append(row)
    return rows


def png(rows):
    size = len(rows)
    raw = b"".join(b"\x00" + bytes(c for p in row for c in p) for row in rows)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def bmp(rows):
    """An icon's BMP entry: header with twice the height, BGRA bottom-up, then the AND mask."""
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes((p[2], p[1], p[0], p[3])) for row in reversed(rows) for p in row)
    mask_row = ((size + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(mask_row)
        for i, p in enumerate(row):
            if p[3] == 0:
                bits[i // 8] |= 0x80 >> (i % 8)
        mask += bytes(bits)
    return header + pixels + mask


def ico(images):
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries, data = b"", b""
    for size, blob in images:
        dim = 0 if size >= 256 else size
        entries += struct.pack("<BBBBHHII", dim, dim, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
        data += blob
    return directory + entries + data


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_icon.py OUTPUT.ico")
    images = []
    for size in SIZES:
        rows = render(size)
        images.append((size, png(rows) if size >= 256 else bmp(rows)))
    with open(sys.argv[1], "wb") as out:
        out.write(ico(images))


if __name__ == "__main__":
    main()
