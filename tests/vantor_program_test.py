#!/usr/bin/env python3
"""vantor.exe, the stand-in host as a program, runs its whole session with the module in a host folder
named as pilots' systems name theirs: letters beyond ASCII, blanks, brackets, ';' and '&'. The folder
reaches it on the command line, as `make demo` gives it; the host hands it to the module in the ANSI
code page, and the module's files are written there.

Runs in a Windows tree's Wine session (ctest runs it there). Arguments: the tree (windows-x86 or
windows-x64) and its bin folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
WINE_RUN = os.path.join(TOP, "scripts", "wine-run")
PRESET, BIN = sys.argv[1], sys.argv[2]
FOLDER = os.path.join("Jürgen Müller", "Spiele (alt)", "Café; Weiß & Co", "Vantor")


def section(text, heading):
    """The indented lines under a heading of vantor.exe's account."""
    lines = text.splitlines()
    start = lines.index(heading) + 1
    rows = []
    for line in lines[start:]:
        if not line.startswith("  "):
            break
        rows.append(line.strip())
    return rows


class VantorProgram(unittest.TestCase):
    def setUp(self):
        self.temporary = tempfile.TemporaryDirectory()
        self.host = os.path.join(self.temporary.name, FOLDER)
        os.makedirs(os.path.join(self.host, "MODULES"))
        shutil.copytree(os.path.join(BIN, "flights"), self.host, dirs_exist_ok=True)
        shutil.copy(os.path.join(BIN, "Kiv_Weather.dll"), os.path.join(self.host, "MODULES"))

    def tearDown(self):
        self.temporary.cleanup()

    def test_a_pilots_session_in_a_folder_named_beyond_ascii(self):
        windows_path = "Z:" + self.host.replace("/", "\\")
        done = subprocess.run([WINE_RUN, PRESET, "vantor.exe", "--host", windows_path], cwd=BIN,
                              capture_output=True, encoding="utf-8", errors="replace", timeout=3600)
        said = done.stdout.replace("\r", "")
        self.assertEqual(done.returncode, 0, said + done.stderr)
        self.assertIn(f"  host directory {windows_path}\n", said)
        self.assertNotIn("refused to load", said)
        self.assertIn("Hooks the module registered:", said)
        written = section(said, "Files the module wrote in the host directory:")
        for name in ("Kiv_Weather.cfg", "PILOTS\\Evening Circuit.FLT", "SITUATIO\\DEFAIR.FLT"):
            self.assertIn(name, written, said)
            self.assertTrue(os.path.isfile(os.path.join(self.host, *name.split("\\"))), name)
        with open(os.path.join(self.host, "Kiv_Weather.cfg"), encoding="latin-1") as f:
            self.assertIn("Position.0=", f.read())
        self.assertEqual(os.listdir(self.temporary.name), ["Jürgen Müller"], "nothing beside the host folder")


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
