#!/usr/bin/python3
"""tools/check-map over small trees: the code map's budget of words and
headers, and the paths it names."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "check-map")
FILES = ("src/model/Trunel.h", "src/model/Parameter.h", "src/model/Group.h", "src/model/Pool.h",
         "src/model/pull/Pull.cpp", "cmake/deps/wx.cmake")


def run(cell, folder="`src/model/`"):
    with tempfile.TemporaryDirectory() as root:
        for path in FILES:
            os.makedirs(os.path.dirname(os.path.join(root, path)), exist_ok=True)
            open(os.path.join(root, path), "w").close()
        with open(os.path.join(root, "ARCHITECTURE.md"), "w") as f:
            f.write("# Architecture\n\n## Code map\n\n| Folder | What it holds |\n|---|---|\n"
                    "| %s | %s |\n\n## Rules\n\n| a | %s |\n" % (folder, cell, " ".join(["word"] * 60)))
        done = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return done.returncode, done.stdout.strip()


def words(count):
    return " ".join(["the module base"] * (count // 3) + ["base"] * (count % 3))


class CheckMapTest(unittest.TestCase):
    def test_cells_within_the_budget_pass(self):
        cases = [
            words(40),
            # Three headers, each found its own way: from the row's folder,
            # from src/, from the root; a bare name below the row's folder.
            "`Trunel.h`, `model/Parameter.h`, `src/model/Group.h`, `Pull.cpp`, `pull/`",
            "`cmake/deps/`, `cmake/deps/wx.cmake`, `Trunel` and `<Family>.h`, `a | b`",
        ]
        for cell in cases:
            with self.subTest(cell=cell):
                self.assertEqual(run(cell), (0, ""))

    def test_cells_over_the_budget_or_naming_nothing_fail(self):
        cases = [
            (words(41), "ARCHITECTURE.md:7: a cell of 41 words (at most 40)"),
            ("`Trunel.h`, `Parameter.h`, `Group.h`, `Pool.h`",
             "ARCHITECTURE.md:7: a cell naming 4 headers (at most 3): Group.h, Parameter.h, Pool.h, Trunel.h"),
            ("`model/Missing.h`", "ARCHITECTURE.md:7: model/Missing.h names no file or folder"),
            ("`gone/`", "ARCHITECTURE.md:7: gone/ names no file or folder"),
            ("`Pull.h`", "ARCHITECTURE.md:7: Pull.h names no file or folder"),
        ]
        for cell, message in cases:
            with self.subTest(cell=cell):
                self.assertEqual(run(cell), (1, message))
        # The folder cell is held to the budget too.
        self.assertEqual(run("the base", "`src/nowhere/`"),
                         (1, "ARCHITECTURE.md:7: src/nowhere/ names no file or folder"))


if __name__ == "__main__":
    unittest.main()
