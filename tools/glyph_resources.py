#!/usr/bin/env python3
"""Turns the glyph pictures into the program's bitmap resources.

Each picture is a text file named after its resource (IDB_BITMAP001.txt):
a first line "# what the glyph shows", then 24 rows of '#' (white) and '.'
(black), 24 or 12 characters wide: the width of the rows is the width of the
bitmap. The output is a C++ source with every resource as a 4-bit
device-independent bitmap (40-byte header, 16-colour palette, rows bottom
first) and the width of each, or with --bmp a folder of .bmp files for a
resource compiler.
"""
import argparse
import pathlib
import struct
import sys

NUMBERS = list(range(1, 63)) + list(range(101, 119))
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0), (0, 0, 128), (128, 0, 128),
    (0, 128, 128), (192, 192, 192), (128, 128, 128), (255, 0, 0), (0, 255, 0),
    (255, 255, 0), (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
HEIGHT = 24


WIDTHS = (24, 12)


def read_picture(path):
    """The picture's pixels, one list per row, and its width."""
    lines = path.read_text(encoding="utf-8").splitlines()
    if not lines or not lines[0].startswith("# ") or len(lines[0]) < 3:
        sys.exit(f"{path}: the first line must say what the glyph is, as '# ...'")
    rows = [line for line in lines[1:] if line.strip()]
    if len(rows) != HEIGHT:
        sys.exit(f"{path}: {len(rows)} rows, expected {HEIGHT}")
    width = len(rows[0])
    if width not in WIDTHS:
        sys.exit(f"{path}: rows are {width} characters wide, expected 24 or 12")
    for index, row in enumerate(rows):
        if len(row) != width or set(row) - {"#", "."}:
            sys.exit(f"{path}: row {index} must be {width} characters of '#' and '.'")
    return [[1 if ch == "#" else 0 for ch in row] for row in rows], width


def encode_dib(pixels, width):
    row_bytes = (width * 4 + 31) // 32 * 4
    header = struct.pack("<IiiHHIIiiII", 40, width, HEIGHT, 1, 4, 0, row_bytes * HEIGHT, 0, 0, 0, 0)
    palette = b"".join(struct.pack("BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    body = bytearray()
    for row in reversed(pixels):
        packed = bytearray(row_bytes)
        for column, white in enumerate(row):
            if white:
                packed[column // 2] |= 0xF0 if column % 2 == 0 else 0x0F
        body += packed
    return header + palette + bytes(body)


def load_all(folder):
    resources = []
    for number in NUMBERS:
        name = f"IDB_BITMAP{number:03d}"
        path = folder / f"{name}.txt"
        if not path.exists():
            sys.exit(f"{path}: missing glyph picture")
        pixels, width = read_picture(path)
        resources.append((number, name, width, encode_dib(pixels, width)))
    return resources


def write_cpp(resources, output):
    out = ['// Made by tools/glyph_resources.py from resources/glyphs; do not edit.',
           '#include "platform/resources.h"', '#include "resources/glyph_art.h"', '', 'namespace {']
    for _, name, _, data in resources:
        out.append(f"const std::uint8_t k{name}[{len(data)}] = {{")
        for start in range(0, len(data), 24):
            out.append("  " + ", ".join(f"0x{b:02X}" for b in data[start:start + 24]) + ",")
        out.append("};")
    out.append("const ResourceEntry kEntries[] = {")
    for _, name, _, data in resources:
        out.append(f'  {{"{name}", k{name}, sizeof k{name}}},')
    out += ["};", "const ResourceModule kProgramResources{kEntries, sizeof kEntries / sizeof kEntries[0]};",
            "struct ArtWidth {", "  int number;", "  int width;", "};", "constexpr ArtWidth kArtWidths[] = {"]
    for start in range(0, len(resources), 8):
        out.append("  " + " ".join(f"{{{number}, {width}}}," for number, _, width, _ in resources[start:start + 8]))
    out += ["};", "}  // namespace", "", "const ResourceModule* programResources() { return &kProgramResources; }", "",
            "int glyphArtWidth(int resourceNumber) {",
            "  for (const ArtWidth& art : kArtWidths) {",
            "    if (art.number == resourceNumber) return art.width;",
            "  }",
            "  return 0;",
            "}", ""]
    output.write_text("\n".join(out), encoding="utf-8")


def write_bmp(resources, folder):
    folder.mkdir(parents=True, exist_ok=True)
    for _, name, _, data in resources:
        file_header = struct.pack("<2sIHHI", b"BM", 14 + len(data), 0, 0, 14 + 40 + 64)
        (folder / f"{name}.bmp").write_bytes(file_header + data)


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--cpp", type=pathlib.Path)
    parser.add_argument("--bmp", type=pathlib.Path)
    parser.add_argument("glyphs", type=pathlib.Path)
    args = parser.parse_args()
    resources = load_all(args.glyphs)
    if args.cpp:
        write_cpp(resources, args.cpp)
    if args.bmp:
        write_bmp(resources, args.bmp)


if __name__ == "__main__":
    main()
