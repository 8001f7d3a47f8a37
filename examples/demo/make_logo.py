#!/usr/bin/env python3
"""Draws the demo product's banner (no fonts or image libraries needed): a
blue gradient, a round emblem and the product name in a small block font.
    make_logo.py Logo_Long.bmp            the 640 x 140 bitmap of the product's Res folder
    make_logo.py Logo.bmp Logo.png        and the package's own logo, 960 x 228:
                                          twice the wizard's logo area at 100 %"""
import struct
import sys
import zlib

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


def render(width, height):
    k = height / 140
    pixels = []
    for y in range(height):
        row = []
        for x in range(width):
            t = x / (width - 1)
            r = int(16 + 20 * t)
            g = int(58 + 90 * t)
            b = int(120 + 70 * t - 20 * (y / height))
            row.append((r, g, b))
        pixels.append(row)
    # Emblem: two rings and a dot.
    cx, cy = int(70 * k), height // 2
    for y in range(height):
        for x in range(0, int(140 * k)):
            d2 = ((x - cx) / k) ** 2 + ((y - cy) / k) ** 2
            if 44 ** 2 <= d2 <= 50 ** 2 or 26 ** 2 <= d2 <= 31 ** 2 or d2 <= 11 ** 2:
                pixels[y][x] = (240, 196, 64)
    draw_text(pixels, "TESSALY", int(150 * k), int(30 * k), round(7 * k), (255, 255, 255))
    draw_text(pixels, "HALVORIA", int(152 * k), int(92 * k), round(3 * k), (220, 232, 245))
    return pixels


def write_png(path, pixels):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    header = struct.pack(">IIBBBBB", len(pixels[0]), len(pixels), 8, 2, 0, 0, 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                  + chunk(b"IEND", b""))


def main(path, png_path=None):
    if png_path:
        write_png(png_path, render(960, 228))
    pixels = render(WIDTH, HEIGHT)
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
    main(*sys.argv[1:3])
