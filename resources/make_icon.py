#!/usr/bin/env python3
"""Draws the program's icon and writes it as app.ico next to this script.

One 48x48 image, 32-bit BGRA with straight alpha plus the 1-bit AND mask that
older readers expect: a rounded blue square with a white down arrow over a
white bar. Nothing depends on time or chance, so every run writes the same
bytes.
"""
import os
import struct

SIZE = 48
SUB = 4  # samples per pixel edge, for smooth edges

RADIUS = 9.0
MARGIN = 2.0
TOP_BLUE = (0x3A, 0x8D, 0xF0)
BOTTOM_BLUE = (0x14, 0x5C, 0xC8)
WHITE = (0xFF, 0xFF, 0xFF)


def in_rounded_square(x, y):
    lo, hi = MARGIN, SIZE - MARGIN
    if x < lo or x > hi or y < lo or y > hi:
        return False
    cx = min(max(x, lo + RADIUS), hi - RADIUS)
    cy = min(max(y, lo + RADIUS), hi - RADIUS)
    return (x - cx) ** 2 + (y - cy) ** 2 <= RADIUS ** 2


def in_arrow(x, y):
    mid = SIZE / 2.0
    # Shaft.
    if abs(x - mid) <= 4.0 and 9.0 <= y <= 24.0:
        return True
    # Head: a triangle whose point is at the bottom.
    top, tip, half = 22.0, 34.0, 12.0
    if top <= y <= tip:
        return abs(x - mid) <= half * (tip - y) / (tip - top)
    return False


def in_bar(x, y):
    return 13.0 <= x <= SIZE - 13.0 and 37.0 <= y <= 40.0


def pixel(px, py):
    """Returns (r, g, b, a) of one pixel, averaged over its samples."""
    cover = white = 0
    for sy in range(SUB):
        for sx in range(SUB):
            x = px + (sx + 0.5) / SUB
            y = py + (sy + 0.5) / SUB
            if in_rounded_square(x, y):
                cover += 1
                if in_arrow(x, y) or in_bar(x, y):
                    white += 1
    total = SUB * SUB
    if cover == 0:
        return (0, 0, 0, 0)
    t = py / (SIZE - 1.0)
    blue = [round(a + (b - a) * t) for a, b in zip(TOP_BLUE, BOTTOM_BLUE)]
    w = white / cover
    rgb = [round(c * (1.0 - w) + 255 * w) for c in blue]
    return (rgb[0], rgb[1], rgb[2], round(255 * cover / total))


def ico_bytes():
    rows = [[pixel(x, y) for x in range(SIZE)] for y in range(SIZE)]
    xor = bytearray()
    mask = bytearray()
    mask_stride = ((SIZE + 31) // 32) * 4
    for y in reversed(range(SIZE)):  # DIBs are stored bottom-up
        bits = bytearray(mask_stride)
        for x, (r, g, b, a) in enumerate(rows[y]):
            xor += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0,
                         len(xor) + len(mask), 0, 0, 0, 0)
    image = header + bytes(xor) + bytes(mask)
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image),
                        6 + 16)
    return icondir + entry + image


def main():
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "app.ico")
    with open(out, "wb") as f:
        f.write(ico_bytes())


if __name__ == "__main__":
    main()
