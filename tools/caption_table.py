#!/usr/bin/env python3
"""Turns the caption texts into the program's caption table.

The input is a UTF-8 text file with one line a picture: its number, its name
and its joke comment, separated by tabs, in picture order from 0; blank lines
and lines starting with '#' are remarks. The output is a C++ source that
defines CaptionTable with every text as code-page-932 bytes, so the compiler
is never asked to convert a character set.
"""
import argparse
import pathlib
import sys

# The sizes of the fields of a CaptionEntry, each with its terminating zero.
NAME_SIZE = 20
COMMENT_SIZE = 100


def encode(path, number, what, text, size):
    try:
        data = text.encode("cp932")
    except UnicodeEncodeError as error:
        sys.exit(f"{path}: picture {number}: the {what} has a character code page 932 lacks: {error.object[error.start]!r}")
    if len(data) >= size:
        sys.exit(f"{path}: picture {number}: the {what} is {len(data)} bytes, at most {size - 1} fit")
    if b"\0" in data:
        sys.exit(f"{path}: picture {number}: the {what} holds a zero byte")
    return data


def read_captions(path):
    captions = []
    for line_number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), start=1):
        if not line.strip() or line.startswith("#"):
            continue
        fields = line.split("\t")
        if len(fields) != 3:
            sys.exit(f"{path}:{line_number}: expected a number, a name and a comment separated by tabs")
        number, name, comment = fields
        if number != str(len(captions)):
            sys.exit(f"{path}:{line_number}: expected picture {len(captions)}, found {number!r}")
        captions.append((encode(path, number, "name", name, NAME_SIZE),
                         encode(path, number, "comment", comment, COMMENT_SIZE), name))
    if not captions:
        sys.exit(f"{path}: no captions")
    return captions


def literal(data):
    # Three-digit octal escapes never run into the character after them.
    return '"' + "".join(f"\\{byte:03o}" for byte in data) + '"'


def write_cpp(captions, source, output):
    out = [f"// Made by tools/caption_table.py from {source}; do not edit.",
           '#include "captions/caption_table.h"', "",
           f"static_assert(kEmojiCount == {len(captions)}, \"one caption for every picture\");", "",
           "const CaptionEntry CaptionTable[kEmojiCount] = {"]
    for number, (name, comment, text) in enumerate(captions):
        out.append(f"    // {number}: {text}")
        out.append(f"    {{{literal(name)},")
        out.append(f"     {literal(comment)}}},")
    out += ["};", ""]
    output.write_text("\n".join(out), encoding="utf-8")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("captions", type=pathlib.Path)
    parser.add_argument("output", type=pathlib.Path)
    args = parser.parse_args()
    write_cpp(read_captions(args.captions), args.captions.name, args.output)


if __name__ == "__main__":
    main()
