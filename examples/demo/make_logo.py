#!/usr/bin/env python3
"""Draws the demo product's banner as a 24-bit Windows bitmap (no fonts or
image libraries needed): a blue gradient, a round emblem and the product name
in a small block font."""
import struct
import sys

WIDTH, HEIGHT = 640, 140

GLYPHS = {
    "T": ["11111", "00100", "00100", "00100", "00100", "00100", "00100"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "A": ["01110", "10001", "10001", "11111", "10001", "10001", "10001"],
    "L": ["10000", "10000", "10000", "10000", "10000", "10000", "11111"],
    "Y": ["10001", "10001", "01010", "00100", "00100", "00100", "00100"],
    "H": ["10001", "10001", "10001", "11111", "10001", "10001", "10001"],
    "V": ["10001", "10001", "10001", "10001", "10001", "01010", "00100"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "I": ["11111", "00100", "00100", "00100", "00100", "00100", "11111"],
    " ": ["00000"] * 7,
}


def draw_text(pixels, text, left, top, scale, colour):
    x = left
    for ch in text:
        for row, bits in enumerate(GLYPHS[ch]):
            for col, bit in enumerate(bits):
                if bit == "1":
                    for dy in range(scale):
                        for dx in range(scale):
                            pixels[top + row * scale + dy][x + col * scale + dx] = colour
        x += 6 * scale


def main(path):
    pixels = []
    for y in range(HEIGHT):
        row = []
        for x in range(WIDTH):
            t = x / (WIDTH - 1)
            r = int(16 + 20 * t)
            g = int(58 + 90 * t)
            b = int(120 + 70 * t - 20 * (y / HEIGHT))
            row.append((r, g, b))
        pixels.append(row)
    # Emblem: two rings and a dot.
    cx, cy = 70, HEIGHT // 2
    for y in range(HEIGHT):
        for x in range(0, 140):
            d2 = (x - cx) ** 2 + (y - cy) ** 2
            if 44 ** 2 <= d2 <= 50 ** 2 or 26 ** 2 <= d2 <= 31 ** 2 or d2 <= 11 ** 2:
                pixels[y][x] = (240, 196, 64)
    draw_text(pixels, "TESSALY", 150, 30, 7, (255, 255, 255))
    draw_text(pixels, "HALVORIA", 152, 92, 3, (220, 232, 245))

    row_bytes = WIDTH * 3
    image = bytearray()
    for y in reversed(range(HEIGHT)):
        for r, g, b in pixels[y]:
            image += bytes((b, g, r))
        image += b"\0" * ((4 - row_bytes % 4) % 4)
    header = struct.pack("<2sIHHI", b"BM", 14 + 40 + len(image), 0, 0, 14 + 40)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(image), 2835, 2835, 0, 0)
    with open(path, "wb") as out:
        out.write(header + info + image)


if __name__ == "__main__":
    main(sys.argv[1])
