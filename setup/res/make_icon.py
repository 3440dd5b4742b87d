#!/usr/bin/env python3
"""Writes the program icon (16x16 and 32x32, 32-bit): the blue-to-black
background of the setup with a white T and its black shadow."""
import struct
import sys

GLYPH = [  # a T on an 8 x 8 grid
    "########",
    "########",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
    "...##...",
]


def image(size):
    cell = size // 10
    ox = oy = size // 10
    rows = []
    for y in range(size):
        blue = 255 - (255 * y) // (size - 1)
        row = [(blue, 0, 0, 255)] * size  # BGRA
        rows.append(row)

    def stamp(dx, dy, colour):
        for gy, line in enumerate(GLYPH):
            for gx, ch in enumerate(line):
                if ch != "#":
                    continue
                for y in range(oy + dy + gy * cell, oy + dy + (gy + 1) * cell):
                    for x in range(ox + dx + gx * cell, ox + dx + (gx + 1) * cell):
                        if 0 <= x < size and 0 <= y < size:
                            rows[y][x] = colour

    stamp(max(1, cell // 2), max(1, cell // 2), (0, 0, 0, 255))
    stamp(0, 0, (255, 255, 255, 255))
    xor = b"".join(bytes(p) for row in reversed(rows) for p in row)
    mask_stride = ((size + 31) // 32) * 4
    and_mask = bytes(mask_stride * size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0,
                         len(xor) + len(and_mask), 0, 0, 0, 0)
    return header + xor + and_mask


def main(path):
    sizes = [16, 32]
    images = [image(s) for s in sizes]
    out = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", s, s, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    out += b"".join(images)
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1])
