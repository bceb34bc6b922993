#!/usr/bin/env python3
"""Copies a UTF-8 text file as Windows editors read it best: with a byte
order mark and CR LF line ends.

    windows_text.py INPUT OUTPUT
"""
import pathlib
import sys

if len(sys.argv) != 3:
    sys.exit("usage: windows_text.py INPUT OUTPUT")
text = pathlib.Path(sys.argv[1]).read_text(encoding="utf-8").replace("\r\n", "\n")
pathlib.Path(sys.argv[2]).write_bytes(text.replace("\n", "\r\n").encode("utf-8-sig"))
