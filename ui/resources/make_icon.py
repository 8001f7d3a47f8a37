#!/usr/bin/env python3
"""Draws the program icon (64 x 64, 32 bits per pixel with alpha) and writes it
as a one-image .ico file: a blue rounded tile with a white key on it.

    make_icon.py OUTPUT.ico
"""
import math
import struct
import sys

SIZE = 64
SAMPLES = 4  # per axis, for smooth edges


def rounded_tile(x, y):
    r = 12.0
    cx = min(max(x, r + 2), SIZE - r - 2)
    cy = min(max(y, r + 2), SIZE - r - 2)
    return math.hypot(x - cx, y - cy) <= r


def key(x, y):
    # Ring of the bow, shaft and two bits.
    d = math.hypot(x - 22, y - 24)
    if 6.0 <= d <= 12.0:
        return True
    if 28 <= x <= 52 and 21 <= y <= 27:
        return True
    if 42 <= x <= 46 and 27 <= y <= 36:
        return True
    if 48 <= x <= 52 and 27 <= y <= 33:
        return True
    return False


def pixel(px, py):
    tile = ink = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            x = px + (sx + 0.5) / SAMPLES
            y = py + (sy + 0.5) / SAMPLES
            if rounded_tile(x, y):
                tile += 1
                if key(x, y + 6):
                    ink += 1
    n = SAMPLES * SAMPLES
    if tile == 0:
        return (0, 0, 0, 0)
    # Vertical gradient from light to dark blue, the key blended over it.
    t = py / (SIZE - 1)
    base = (int(40 + 20 * (1 - t)), int(110 + 60 * (1 - t)), int(200 + 40 * (1 - t)))
    k = ink / tile
    rgb = [round(c * (1 - k) + 255 * k) for c in base]
    return (rgb[0], rgb[1], rgb[2], round(255 * tile / n))


def main(out_path):
    rows = []
    for py in range(SIZE - 1, -1, -1):  # bottom-up
        row = bytearray()
        for px in range(SIZE):
            r, g, b, a = pixel(px, py)
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    xor = b"".join(rows)
    and_mask = bytes(SIZE * (SIZE // 8))  # all zero: the alpha channel decides
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(xor) + len(and_mask), 0, 0, 0, 0)
    image = header + xor + and_mask
    icondir = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    with open(out_path, "wb") as f:
        f.write(icondir + entry + image)


if __name__ == "__main__":
    main(sys.argv[1])
