#!/usr/bin/env python3
"""The release generator's output folder: make_update_server.py empties OUT
before it writes, so it must refuse a folder of the caller's (such as the
current folder given as ".") and take a new or empty folder, or one that it
made itself before.
"""
import os
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "make_update_server.py")
# The smallest sample release: one file of 1 MiB and the fixed ones.
SMALL = ["--sample", "1:1"]


def run(out, cwd):
    return subprocess.run([sys.executable, GENERATOR, out] + SMALL, cwd=cwd, stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def snapshot(folder):
    """Every path below `folder` with the bytes of each file."""
    found = {}
    for parent, folders, files in os.walk(folder):
        for name in folders:
            found[os.path.relpath(os.path.join(parent, name), folder)] = None
        for name in files:
            path = os.path.join(parent, name)
            with open(path, "rb") as f:
                found[os.path.relpath(path, folder)] = f.read()
    return found


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


class OutputFolder(unittest.TestCase):
    def setUp(self):
        self.work = tempfile.TemporaryDirectory(prefix="release-generator-")
        self.addCleanup(self.work.cleanup)
        self.root = self.work.name

    def test_a_folder_it_did_not_make_is_refused_and_left_as_it_was(self):
        mine = os.path.join(self.root, "mine")
        write(os.path.join(mine, "notes.txt"), b"the caller's notes")
        write(os.path.join(mine, "project", "main.c"), b"int main(void) { return 0; }\n")
        a_file = os.path.join(self.root, "a file")
        write(a_file, b"not a folder")
        cases = [
            ("a named folder", mine, self.root),
            ("the current folder as .", ".", mine),
            ("a file", a_file, self.root),
        ]
        for what, out, cwd in cases:
            with self.subTest(what):
                before = snapshot(mine)
                result = run(out, cwd)
                self.assertEqual(2, result.returncode, result.stderr)
                self.assertIn("make_update_server.py: error: OUT ", result.stderr)
                self.assertEqual(before, snapshot(mine))
                with open(a_file, "rb") as f:
                    self.assertEqual(b"not a folder", f.read())
        self.assertIn("not empty and was not made by this script", run(mine, self.root).stderr)

    def test_a_new_or_empty_folder_is_made_and_made_again(self):
        new = os.path.join(self.root, "new", "tree")
        empty = os.path.join(self.root, "empty")
        os.makedirs(empty)
        for out in (new, empty):
            with self.subTest(out):
                first = run(out, self.root)
                self.assertEqual(0, first.returncode, first.stderr)
                made = snapshot(out)
                self.assertIn(os.path.join("www", "A", "sample", "vokl_mini", "serverlist", "zone_info.xml"), made)
                # A run on its own output replaces it: what was added goes.
                write(os.path.join(out, "www", "A", "left over.txt"), b"from an earlier run")
                again = run(out, self.root)
                self.assertEqual(0, again.returncode, again.stderr)
                self.assertEqual(sorted(made), sorted(snapshot(out)))


if __name__ == "__main__":
    unittest.main()
