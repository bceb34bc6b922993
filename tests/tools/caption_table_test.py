#!/usr/bin/env python3
"""Drives tools/caption_table.py on small caption files: good texts become
code-page-932 bytes, and every kind of bad line stops the build with the line
named.

Usage: caption_table_test.py SOURCE_DIR
"""
import pathlib
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = pathlib.Path(sys.argv[1])
TOOL = SOURCE_DIR / "tools" / "caption_table.py"


class CaptionTableTest(unittest.TestCase):
    def setUp(self):
        scratch = tempfile.TemporaryDirectory()
        self.addCleanup(scratch.cleanup)
        self.folder = pathlib.Path(scratch.name)

    def run_tool(self, text):
        source = self.folder / "captions.tsv"
        source.write_text(text, encoding="utf-8")
        output = self.folder / "caption_table.cpp"
        result = subprocess.run([sys.executable, str(TOOL), str(source), str(output)],
                                capture_output=True, text=True)
        return result, output

    def test_texts_become_code_page_932_escapes(self):
        result, output = self.run_tool("# a remark\n\n0\tねこ\tピカァ～\n1\tＴ\t１匹\n")
        self.assertEqual(result.returncode, 0, result.stderr)
        table = output.read_text(encoding="utf-8")
        self.assertIn('static_assert(kEmojiCount == 2, "one caption for every picture");', table)
        # ねこ is 82 CB 82 B1, the full-width tilde 81 60 and Ｔ 82 73.
        self.assertIn('{"\\202\\313\\202\\261",', table)
        self.assertIn('"\\203\\163\\203\\112\\203\\100\\201\\140"},', table)
        self.assertIn('{"\\202\\163",', table)

    def test_bad_lines_are_refused_with_their_place(self):
        cases = [
            ("1\tねこ\tにゃ\n", "captions.tsv:1: expected picture 0, found '1'"),
            ("0\tねこ\n", "captions.tsv:1: expected a number, a name and a comment"),
            ("0\tねこ\tにゃ\n0\tいぬ\tわん\n", "captions.tsv:2: expected picture 1, found '0'"),
            ("0\t" + "ね" * 10 + "\tにゃ\n", "picture 0: the name is 20 bytes, at most 19 fit"),
            ("0\tねこ\t" + "a" * 100 + "\n", "picture 0: the comment is 100 bytes, at most 99 fit"),
            ("0\tねこ😺\tにゃ\n", "picture 0: the name has a character code page 932 lacks"),
            ("# only a remark\n", "no captions"),
        ]
        for text, message in cases:
            with self.subTest(message=message):
                result, output = self.run_tool(text)
                self.assertNotEqual(result.returncode, 0)
                self.assertIn(message, result.stderr)
                self.assertFalse(output.exists())

    def test_the_longest_texts_that_fit_are_taken(self):
        result, _ = self.run_tool("0\t" + "ね" * 9 + "a\t" + "a" * 99 + "\n")
        self.assertEqual(result.returncode, 0, result.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
