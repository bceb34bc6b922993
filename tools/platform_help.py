#!/usr/bin/env python3
"""Makes a platform's help document from the shared one: every
<section id="X"> of the parts file replaces the section of the same id in
the shared document, and the table of contents takes the part's heading.
The rest (the settings, the gallery) stays as the shared document has it.

    platform_help.py SHARED.html PARTS.html OUTPUT.html
"""
import pathlib
import re
import sys

SECTION = re.compile(r'( *)<section id="([a-z-]+)">.*?</section>\n', re.S)
HEADING = re.compile(r"<h2>(.*?)</h2>", re.S)


def main(argv):
    if len(argv) != 4:
        sys.exit("usage: platform_help.py SHARED.html PARTS.html OUTPUT.html")
    page = pathlib.Path(argv[1]).read_text(encoding="utf-8")
    parts = pathlib.Path(argv[2]).read_text(encoding="utf-8")
    shared = {match.group(2): match for match in SECTION.finditer(page)}
    for part in SECTION.finditer(parts):
        name = part.group(2)
        if name not in shared:
            sys.exit(f"platform_help: the shared document has no section {name!r}")
        page = page.replace(shared[name].group(0), part.group(0), 1)
        heading = HEADING.search(part.group(0))
        if heading:
            page, links = re.subn(rf'<a href="#{name}">[^<]*</a>', f'<a href="#{name}">{heading.group(1)}</a>', page)
            if links != 1:
                sys.exit(f"platform_help: the table of contents has {links} links to {name!r}")
    pathlib.Path(argv[3]).write_text(page, encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv)
