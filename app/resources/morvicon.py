#!/usr/bin/env python3
"""Writes morv.ico, the program's icon: a cardboard archive box held by a
zip fastener, at 16, 32 and 48 pixels (32-bit colour with alpha). morv.exe
carries it as its first icon resource, and it is shipped beside the program
for the shortcuts and the file type. Run again after changing the picture."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
OUTLINE = (60, 40, 20)
BOX = (214, 160, 82)
BOX_DARK = (170, 118, 52)
LID = (236, 190, 112)
ZIP = (90, 90, 96)
TOOTH = (220, 220, 228)


def picture(n):
    """Rows of (r, g, b, a), top row first."""
    p = [[(0, 0, 0, 0)] * n for _ in range(n)]
    s = n / 16.0

    def rect(x0, y0, x1, y1, c):
        for y in range(int(y0 * s), int((y1 + 1) * s)):
            for x in range(int(x0 * s), int((x1 + 1) * s)):
                if 0 <= x < n and 0 <= y < n:
                    p[y][x] = c + (255,)

    rect(1, 4, 14, 14, OUTLINE)
    rect(2, 5, 13, 13, BOX)
    rect(2, 11, 13, 13, BOX_DARK)
    rect(0, 2, 15, 5, OUTLINE)
    rect(1, 3, 14, 4, LID)
    # The fastener runs down the middle, its teeth alternating.
    rect(7, 2, 8, 14, ZIP)
    for y in range(3, 14, 2):
        rect(7, y, 7, y, TOOTH)
        rect(8, y + 1, 8, y + 1, TOOTH)
    rect(6, 7, 9, 9, OUTLINE)
    rect(7, 8, 8, 8, TOOTH)
    return p


def image(n):
    rows = picture(n)
    header = struct.pack("<IiiHHIIiiII", 40, n, 2 * n, 1, 32, 0, 0, 0, 0, 0, 0)
    xor = b"".join(bytes((b, g, r, a)) for row in reversed(rows) for (r, g, b, a) in row)
    stride = ((n + 31) // 32) * 4
    mask = b""
    for row in reversed(rows):
        bits = bytearray(stride)
        for x, px in enumerate(row):
            if px[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bytes(bits)
    return header + xor + mask


def main():
    sizes = (16, 32, 48)
    images = [image(n) for n in sizes]
    out = struct.pack("<HHH", 0, 1, len(sizes))
    offset = 6 + 16 * len(sizes)
    for n, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", n, n, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(os.path.join(HERE, "morv.ico"), "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
