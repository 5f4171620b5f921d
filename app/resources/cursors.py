#!/usr/bin/env python3
"""Writes the program's two extra pointers, mv_handcur.cur (a hand) and
mv_dragcur.cur (an arrow carrying a page), 32x32 black and white cursors
that cursors.rc names MV_HANDCUR and MV_DRAGCUR. Run again after changing
a picture: '#' black, '.' white, anything else clear."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

HAND = (6, 0, [
    "      ##",
    "     #..#",
    "     #..#",
    "     #..#",
    "     #..###",
    "     #..#..###",
    "     #..#..#..##",
    " ### #..#..#..#.#",
    " #..##........#.#",
    " #...#..........#",
    "  #.............#",
    "  #.............#",
    "   #............#",
    "   #...........#",
    "    #..........#",
    "    #.........#",
    "     #........#",
    "     ##########",
])

DRAG = (0, 0, [
    "#",
    "##",
    "#.#",
    "#..#",
    "#...#",
    "#....#",
    "#.....#",
    "#......#",
    "#.......#",
    "#....#####",
    "#..#..#",
    "#.# #..#",
    "##  #..#",
    "     #..#  ########",
    "     #..#  #......#",
    "      ##   #......#",
    "           #......#",
    "           #......#",
    "           ########",
])


def cursor(hot_x, hot_y, rows, size=32):
    def cell(x, y):
        return rows[y][x] if y < len(rows) and x < len(rows[y]) else " "

    xor_rows, and_rows = [], []
    for y in range(size):
        xor_bits, and_bits = 0, 0
        for x in range(size):
            c = cell(x, y)
            bit = 1 << (size - 1 - x)
            if c == ".":
                xor_bits |= bit
            elif c != "#":
                and_bits |= bit
        xor_rows.append(struct.pack(">I", xor_bits))
        and_rows.append(struct.pack(">I", and_bits))
    # Bottom row first; the height counts both masks.
    image = (struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 1, 0, 0, 0, 0, 2, 0)
             + struct.pack("<II", 0x000000, 0xFFFFFF)
             + b"".join(reversed(xor_rows)) + b"".join(reversed(and_rows)))
    head = struct.pack("<HHH", 0, 2, 1)
    entry = struct.pack("<BBBBHHII", size, size, 2, 0, hot_x, hot_y, len(image), 6 + 16)
    return head + entry + image


for name, (hx, hy, rows) in (("mv_handcur.cur", HAND), ("mv_dragcur.cur", DRAG)):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(cursor(hx, hy, rows))
