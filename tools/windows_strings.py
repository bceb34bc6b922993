#!/usr/bin/env python3
"""Writes the resource script of the Windows program's translations from a
Qt translation file, so that both builds speak from one file: every message
becomes two strings, its source text at an even id and its translation at
the next one, from FIRST_ID upwards.

    windows_strings.py TRANSLATION.ts FIRST_ID OUTPUT.rc
"""
import pathlib
import sys
import xml.etree.ElementTree as ElementTree

# Primary and sub-language of each language a translation file may name.
LANGUAGES = {"en": "LANG_ENGLISH, SUBLANG_ENGLISH_US"}


def quoted(text):
    """A string literal of the resource compiler: quotes doubled, a
    backslash and a line end written as escapes."""
    return '"' + text.replace('"', '""').replace("\\", "\\\\").replace("\n", "\\n") + '"'


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: windows_strings.py TRANSLATION.ts FIRST_ID OUTPUT.rc")
    root = ElementTree.parse(argv[1]).getroot()
    language = root.get("language", "")
    if language not in LANGUAGES:
        sys.exit(f"windows_strings: no Windows language for {language!r}")
    next_id = int(argv[2])
    lines = [
        f"// Made by tools/windows_strings.py from {pathlib.Path(argv[1]).name}; do not edit.",
        "#pragma code_page(65001)",
        "",
        f"LANGUAGE {LANGUAGES[language]}",
        "STRINGTABLE",
        "BEGIN",
    ]
    for message in root.iter("message"):
        source = message.findtext("source")
        translation = message.findtext("translation")
        if not source or not translation:
            sys.exit(f"windows_strings: a message without its source or translation: {source!r}")
        lines.append(f"  {next_id} {quoted(source)}")
        lines.append(f"  {next_id + 1} {quoted(translation)}")
        next_id += 2
    lines.append("END")
    pathlib.Path(argv[3]).write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv)
