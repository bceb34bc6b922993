#!/usr/bin/env python3
"""Makes the program's icon from a glyph picture: the white strokes of the
glyph (a text file of '#' and '.', as tools/glyph_resources.py reads them)
centred on a coloured 32 x 32 square, written as a .ico file with one 32-bit
image.

    glyph_icon.py GLYPH.txt OUTPUT.ico
"""
import pathlib
import struct
import sys

SIZE = 32
BACKGROUND = (255, 0, 255, 255)  # blue, green, red, alpha: purple, as the dialog offers it
STROKE = (255, 255, 255, 255)


def read_rows(path):
    lines = path.read_text(encoding="utf-8").splitlines()
    rows = [line for line in lines[1:] if line.strip()]
    if not rows or any(set(row) - {"#", "."} for row in rows) or len(rows) > SIZE or len(rows[0]) > SIZE:
        sys.exit(f"{path}: not a glyph picture of at most {SIZE} x {SIZE}")
    return rows


def icon_bytes(rows):
    top = (SIZE - len(rows)) // 2
    left = (SIZE - len(rows[0])) // 2
    pixels = bytearray()
    for y in reversed(range(SIZE)):  # bottom row first
        for x in range(SIZE):
            row, column = y - top, x - left
            white = 0 <= row < len(rows) and 0 <= column < len(rows[row]) and rows[row][column] == "#"
            pixels += bytes(STROKE if white else BACKGROUND)
    mask = bytes(SIZE * SIZE // 8)  # every pixel opaque
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, 2 * SIZE, 1, 32, 0, len(pixels) + len(mask), 0, 0, 0, 0)
    image = header + bytes(pixels) + mask
    directory = struct.pack("<HHH", 0, 1, 1)
    entry = struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 6 + 16)
    return directory + entry + image


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    pathlib.Path(sys.argv[2]).write_bytes(icon_bytes(read_rows(pathlib.Path(sys.argv[1]))))


if __name__ == "__main__":
    main()
