#!/usr/bin/env python3
"""Packs the icon PNGs that tools/make_icons makes into one Windows .ico file,
one PNG-compressed 32-bit image a size (Windows reads those since Vista).

    pack_icon.py OUTPUT.ico ICONS SIZE...

reads ICONS/SIZExSIZE/apps/tazuneko.png for every SIZE (at most 256).
"""
import pathlib
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, path):
    if not data.startswith(PNG_SIGNATURE) or data[12:16] != b"IHDR":
        sys.exit(f"pack_icon: {path} is not a PNG file")
    return struct.unpack(">II", data[16:24])


def main(argv):
    if len(argv) < 4:
        sys.exit("usage: pack_icon.py OUTPUT.ico ICONS SIZE...")
    output, folder, sizes = pathlib.Path(argv[1]), pathlib.Path(argv[2]), [int(size) for size in argv[3:]]
    images = []
    for size in sizes:
        path = folder / f"{size}x{size}" / "apps" / "tazuneko.png"
        data = path.read_bytes()
        if png_size(data, path) != (size, size) or not 0 < size <= 256:
            sys.exit(f"pack_icon: {path} is not a {size} x {size} picture of at most 256 pixels")
        images.append((size, data))
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries = b""
    for size, data in images:
        # A width and height of 0 stand for 256.
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    output.write_bytes(header + entries + b"".join(data for _, data in images))


if __name__ == "__main__":
    main(sys.argv)
