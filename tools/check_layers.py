#!/usr/bin/env python3
"""Refuses window-system and host headers in the layers below the hosts.

Usage: check_layers.py FILE...

Each file is read for #include lines; one that names a Qt, xcb, X11,
Wayland or Windows header, or a header of the hosts or of the program's
entry, is printed with its line number, and the exit code is 1.
"""
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
FORBIDDEN = [
    (re.compile(r'^Q[A-Za-z]'), 'a Qt header'),
    (re.compile(r'^Qt[A-Za-z]*/'), 'a Qt header'),
    (re.compile(r'^xcb/'), 'an xcb header'),
    (re.compile(r'^X11/'), 'an X11 header'),
    (re.compile(r'^wayland-'), 'a Wayland header'),
    (re.compile(r'^(windows|winuser|wingdi|winbase|shellapi|commctrl|shlobj|powrprof)\.h$', re.I),
     'a Windows header'),
    (re.compile(r'^(\.\./)*hosts/'), 'a header of the hosts'),
    (re.compile(r'^(\.\./)*app/'), 'a header of the program entry'),
]


def check(path):
    faults = []
    with open(path, encoding='utf-8', errors='replace') as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            for pattern, what in FORBIDDEN:
                if pattern.search(match.group(1)):
                    faults.append(f'{path}:{number}: includes {what}: {match.group(1)}')
    return faults


def main(paths):
    faults = [fault for path in paths for fault in check(path)]
    for fault in faults:
        print(fault, file=sys.stderr)
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main(sys.argv[1:]))
