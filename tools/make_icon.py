#!/usr/bin/env python3
"""Draws the program's logo, resources/icons/ZEV.png: 128 x 128 pixels, a
4-bit palette PNG. Only the standard library is used; run it again to
regenerate the file after changing the drawing."""
import struct
import sys
import zlib

SIZE = 128
PALETTE = [
    (0, 0, 0),        # 0 transparent corner (see tRNS)
    (18, 40, 84),     # 1 dark blue face
    (32, 72, 140),    # 2 blue rim
    (240, 240, 240),  # 3 trace white
    (220, 40, 40),    # 4 cursor red
    (60, 120, 220),   # 5 cursor blue
    (90, 110, 150),   # 6 grid
    (255, 200, 40),   # 7 fault spark
]


def draw():
    px = [[0] * SIZE for _ in range(SIZE)]

    def inside_rounded(x, y, r=18, m=4):
        lo, hi = m, SIZE - 1 - m
        if not (lo <= x <= hi and lo <= y <= hi):
            return False
        cx = min(max(x, lo + r), hi - r)
        cy = min(max(y, lo + r), hi - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    for y in range(SIZE):
        for x in range(SIZE):
            if inside_rounded(x, y):
                px[y][x] = 2 if not inside_rounded(x, y, 14, 8) else 1

    for g in range(24, 112, 16):
        for t in range(14, 114):
            if px[g][t] == 1:
                px[g][t] = 6
            if px[t][g] == 1:
                px[t][g] = 6

    def dot(x, y, c, r=2):
        for dy in range(-r, r + 1):
            for dx in range(-r, r + 1):
                if dx * dx + dy * dy <= r * r and 0 <= x + dx < SIZE and 0 <= y + dy < SIZE:
                    px[y + dy][x + dx] = c

    # A reflectometer trace: launch pulse, flat cable, a reflection at the fault.
    def trace(x):
        if x < 22:
            return 80
        if x < 28:
            return 80 - (x - 22) * 9
        if x < 34:
            return 26 + (x - 28) * 9
        if x < 80:
            return 80
        if x < 88:
            return 80 - (x - 80) * 5
        return 40

    prev = trace(14)
    for x in range(14, 114):
        y = trace(x)
        for yy in range(min(prev, y), max(prev, y) + 1):
            dot(x, yy, 3, 1)
        prev = y

    for y in range(14, 114):
        for x in (25, 26):
            px[y][x] = 5
        for x in (82, 83):
            px[y][x] = 4
    dot(83, 60, 7, 4)
    return px


def png(px):
    raw = b""
    for row in px:
        raw += b"\x00" + bytes((row[i] << 4) | row[i + 1] for i in range(0, SIZE, 2))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    palette = b"".join(bytes(c) for c in PALETTE)
    return (b"\x89PNG\r\n\x1a\n"
            + chunk(b"IHDR", struct.pack(">IIBBBBB", SIZE, SIZE, 4, 3, 0, 0, 0))
            + chunk(b"PLTE", palette)
            + chunk(b"tRNS", b"\x00")
            + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    out = sys.argv[1] if len(sys.argv) > 1 else "resources/icons/ZEV.png"
    with open(out, "wb") as f:
        f.write(png(draw()))
