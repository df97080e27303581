#!/usr/bin/env python3
"""Tests that show windows run two at once, each in a lane of its own (a Wine session with its own
desktop, scripts/wine-env.sh): a failing one still turns the run red and is named, one that hangs
is stopped at its time limit and named, and every lane's session ends with the run.

scripts/ctest-tree.sh runs a small tree of its own in a copy of the project's scripts, so that the
sessions it starts and stops are not the run's own. Its tree's prefix is made as a lane's is, from
the real tree's; its desktop keeper and its hanging program are the real tree's.

Arguments: the tree (windows-x64) and its bin folder."""
import os
import shutil
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
PRESET, BIN = sys.argv[1], sys.argv[2]


def small_run_env():
    """The environment of the small run: none of the variables of the run this test is part of, which
    would send it to that run's tree (KIV_TREE, as `make mutants` sets it), prefix or lane."""
    env = {name: value for name, value in os.environ.items()
           if not name.startswith(("KIV_", "CTEST_RESOURCE_GROUP")) and name != "WINEPREFIX"}
    env["KIV_TIME_SCALE"] = "1"
    return env


class Lanes(unittest.TestCase):
    def setUp(self):
        self.top = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.top, True)
        shutil.copytree(os.path.join(TOP, "scripts"), os.path.join(self.top, "scripts"))
        self.tree = os.path.join(self.top, "build", PRESET)
        os.makedirs(os.path.join(self.tree, "bin"))
        shutil.copy(os.path.join(BIN, "desktop_keeper.exe"), os.path.join(self.tree, "bin"))
        # A copy under a name of its own, so that no other test's process is taken for it.
        self.hanging = os.path.join(self.tree, "bin", "hangs_in_a_lane.exe")
        shutil.copy(os.path.join(BIN, "hanging_case.exe"), self.hanging)
        real = os.path.join(TOP, "build", PRESET, "wineprefix")
        self.prefix = os.path.join(self.tree, "wineprefix")
        os.makedirs(os.path.join(self.prefix, "dosdevices"))
        for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp", ".kiv-ready"):
            shutil.copy2(os.path.join(real, name), self.prefix)
        os.symlink(os.path.join(real, "drive_c"), os.path.join(self.prefix, "drive_c"))
        os.symlink("../drive_c", os.path.join(self.prefix, "dosdevices", "c:"))
        os.symlink("/", os.path.join(self.prefix, "dosdevices", "z:"))
        with open(os.path.join(self.tree, "desktops.json"), "w") as f:
            f.write('{"version": {"major": 1, "minor": 0}, "local": [{"desktops": '
                    '[{"id": "0", "slots": 1}, {"id": "1", "slots": 1}]}]}\n')

    def test_a_failing_and_a_hanging_test_beside_others_turn_the_run_red_by_name(self):
        run = os.path.join(self.top, "scripts", "wine-run")
        says = 'echo prefix [%WINEPREFIX%]'
        with open(os.path.join(self.tree, "CTestTestfile.cmake"), "w") as f:
            f.write(textwrap.dedent(f"""\
                add_test(hangs "{run}" "{PRESET}" cmd /c "{says}& hangs_in_a_lane.exe")
                set_tests_properties(hangs PROPERTIES TIMEOUT 15 ENVIRONMENT KIV_CASE_TIME_LIMIT=0)
                add_test(passes "{run}" "{PRESET}" cmd /c "{says}")
                add_test(fails "{run}" "{PRESET}" cmd /c "{says}& exit 3")
                set_tests_properties(hangs passes fails PROPERTIES RESOURCE_GROUPS desktops:1
                    WORKING_DIRECTORY "{self.tree}/bin")
                set(CTEST_RESOURCE_SPEC_FILE "{self.tree}/desktops.json")
                """))
        env = small_run_env()
        start = time.monotonic()
        done = subprocess.run([os.path.join(self.top, "scripts", "ctest-tree.sh"), PRESET],
                              env=env, capture_output=True, text=True, timeout=600)
        said = done.stdout + done.stderr
        self.assertNotEqual(done.returncode, 0, said)
        failed = said[said.find("The following tests FAILED"):]
        self.assertRegex(failed, r"\bfails \(Failed\)", said)
        self.assertRegex(failed, r"\bhangs \(Timeout\)", said)
        self.assertNotIn("passes", failed, said)
        self.assertLess(time.monotonic() - start, 300, "the hanging test was stopped at its limit")
        # The test that hung held one lane while the others ran in the other.
        seen = {line.split("[", 1)[1].rstrip("]\r") for line in said.splitlines() if "prefix [" in line}
        lane = os.path.join(self.tree, "lane-1", "wineprefix")
        self.assertEqual({os.path.normpath(p) for p in seen}, {self.prefix, lane}, said)
        # Every lane's session ended with the run, the hanging program with it (killed by its session's
        # end, it may take a moment to go).
        deadline = time.monotonic() + 30
        while True:
            left = subprocess.run(["pgrep", "-f", "hangs_in_a_lane"], capture_output=True, text=True).stdout
            if not left or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(left, "", "left running 30 s after the run")

    def test_a_lane_whose_session_cannot_start_turns_the_run_red_before_any_test(self):
        # The sessions start side by side: lane 1's fails at once (its folder cannot be made), while
        # the tree's own is still starting. No test runs, and the tree's session ends with the run.
        with open(os.path.join(self.tree, "lane-1"), "w") as f:
            f.write("a file where the lane's folder would be\n")
        with open(os.path.join(self.tree, "CTestTestfile.cmake"), "w") as f:
            f.write('add_test(passes "true")\n')
        env = small_run_env()
        done = subprocess.run([os.path.join(self.top, "scripts", "ctest-tree.sh"), PRESET],
                              env=env, capture_output=True, text=True, timeout=600)
        said = done.stdout + done.stderr
        self.assertNotEqual(done.returncode, 0, said)
        self.assertNotIn("Test project", said)
        self.assertFalse(os.path.exists(os.path.join(self.tree, "results.xml")), said)
        keeper = os.path.join(self.tree, "bin", "desktop_keeper.exe")
        deadline = time.monotonic() + 30
        while True:
            left = subprocess.run(["pgrep", "-f", keeper], capture_output=True, text=True).stdout
            if not left or time.monotonic() > deadline:
                break
            time.sleep(0.2)
        self.assertEqual(left, "", "the tree's session was left running 30 s after the run:\n" + said)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
