#!/usr/bin/env python3
"""Drives tools/check_layers.py: it refuses a lower-layer file that includes a
window-system or host header, accepts one that does not, and accepts the
layers below the hosts as they stand.

Usage: check_layers_test.py SOURCE_DIR LOWER_LAYER_FOLDER...
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = pathlib.Path(sys.argv[1])
LOWER_LAYERS = sys.argv[2:]
CHECK = SOURCE_DIR / "tools" / "check_layers.py"

# One include line each, with what the check must say of it.
REFUSED = [
    ("#include <QImage>", "a Qt header"),
    ("#include <QtGui/QImage>", "a Qt header"),
    ("#include <xcb/xcb.h>", "an xcb header"),
    ("  #  include <xcb/shm.h>", "an xcb header"),
    ("#include <X11/Xlib.h>", "an X11 header"),
    ('#include "wayland-client-protocol.h"', "a Wayland header"),
    ("#include <windows.h>", "a Windows header"),
    ("#include <Windows.h>", "a Windows header"),
    ("#include <shellapi.h>", "a Windows header"),
    ('#include "hosts/x11/live_host.h"', "a header of the hosts"),
    ('#include "../hosts/qt_text/text_renderer.h"', "a header of the hosts"),
    ('#include "app/command_line.h"', "a header of the program entry"),
]

ACCEPTED = [
    "#include <cstdint>",
    '#include "saver/scene.h"',
    '#include "platform/window.h"',
    "// #include <QImage> is only a remark here",
    "const char* kName = \"#include <windows.h>\";",
]


def run_check(*paths):
    return subprocess.run([sys.executable, str(CHECK), *map(str, paths)], capture_output=True, text=True)


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.addCleanup(self.folder.cleanup)

    def fixture(self, line):
        path = pathlib.Path(self.folder.name) / "scene_part.h"
        path.write_text(f"#pragma once\n\n{line}\n", encoding="utf-8")
        return path

    def test_refuses_window_system_and_host_headers(self):
        for line, what in REFUSED:
            with self.subTest(line=line):
                path = self.fixture(line)
                result = run_check(path)
                self.assertEqual(result.returncode, 1, result.stderr)
                self.assertIn(f"{path}:3: includes {what}", result.stderr)

    def test_accepts_other_includes(self):
        for line in ACCEPTED:
            with self.subTest(line=line):
                result = run_check(self.fixture(line))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertEqual(result.stderr, "")

    def test_one_refused_file_among_good_ones_fails_the_check(self):
        good = pathlib.Path(self.folder.name) / "good.cpp"
        good.write_text("#include <vector>\n", encoding="utf-8")
        result = run_check(good, self.fixture("#include <X11/Xutil.h>"))
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)

    def test_accepts_the_layers_below_the_hosts(self):
        files = [path for folder in LOWER_LAYERS for pattern in ("*.cpp", "*.h")
                 for path in sorted((SOURCE_DIR / folder).glob(pattern))]
        self.assertGreater(len(files), 20, "the lower layers were not found")
        result = run_check(*files)
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
