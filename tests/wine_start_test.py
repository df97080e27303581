#!/usr/bin/env python3
"""A Windows program that Wine cannot start is started once more, and the run still turns red and names
it; a program that started and failed is never started again.

Runs in a Windows tree's Wine session (ctest runs it there): scripts/wine-run starts a file Wine cannot
start (no program at all: Wine says "Application could not be started", as for its own rare start
failures) and the tree's hanging_case.exe, a test program that starts and ends with a failing status
at its one case's time limit. The first goes through ctest and scripts/test-summary.py as in a run.

Arguments: the tree (windows-x86 or windows-x64) and its bin folder."""
import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
WINE_RUN = os.path.join(TOP, "scripts", "wine-run")
PRESET, BIN = sys.argv[1], sys.argv[2]


class WineStart(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.TemporaryDirectory()
        self.dir = self.folder.name
        self.restarts = os.path.join(self.dir, "restarts.log")
        self.env = dict(os.environ, KIV_RESTART_LOG=self.restarts)

    def tearDown(self):
        self.folder.cleanup()

    def restarted(self):
        try:
            with open(self.restarts) as f:
                return [line.split("\t")[0].strip() for line in f]
        except OSError:
            return []

    def test_a_program_wine_cannot_start_is_started_once_more_and_the_run_is_red_with_its_name(self):
        never = os.path.join(self.dir, "never_starts.exe")
        with open(never, "w") as f:
            f.write("not a program\n")
        with open(os.path.join(self.dir, "CTestTestfile.cmake"), "w") as f:
            f.write(textwrap.dedent(f"""\
                add_test(never_starts "{WINE_RUN}" "{PRESET}" "{never}" "--gtest_filter=Some.Case")
                set_tests_properties(never_starts PROPERTIES WORKING_DIRECTORY "{self.dir}")
                """))
        results = os.path.join(self.dir, "results.xml")
        done = subprocess.run(["ctest", "--test-dir", self.dir, "--output-on-failure", "--output-junit", results],
                              env=self.env, capture_output=True, text=True, timeout=600)
        self.assertNotEqual(done.returncode, 0, done.stdout)
        wine_said = [line for line in done.stdout.splitlines() if line.startswith("Application could not be started")]
        self.assertEqual(len(wine_said), 2, "started twice:\n" + done.stdout)
        self.assertIn("wine-run: Wine did not start never_starts.exe", done.stdout)
        self.assertEqual(self.restarted(), ["never_starts.exe --gtest_filter=Some.Case"])

        summary = subprocess.run(["python3", os.path.join(TOP, "scripts", "test-summary.py"), "this run", results],
                                 capture_output=True, text=True)
        self.assertEqual(summary.returncode, 1, summary.stdout)
        self.assertIn("FAILED never_starts (Wine said: Application could not be started", summary.stdout)
        self.assertIn("started twice: never_starts.exe --gtest_filter=Some.Case (status ", summary.stdout)
        self.assertIn("Wine said: Application could not be started", summary.stdout.split("started twice:")[1])

    def test_every_restart_is_listed_and_more_than_three_turn_the_run_red(self):
        rows = []
        for i in range(4):
            never = os.path.join(self.dir, f"never_{i}.exe")
            with open(never, "w") as f:
                f.write("not a program\n")
            rows.append(f'add_test(never_{i} "{WINE_RUN}" "{PRESET}" "{never}")\n'
                        f'set_tests_properties(never_{i} PROPERTIES WORKING_DIRECTORY "{self.dir}")\n')
        with open(os.path.join(self.dir, "CTestTestfile.cmake"), "w") as f:
            f.write("".join(rows))
        results = os.path.join(self.dir, "results.xml")
        subprocess.run(["ctest", "--test-dir", self.dir, "-j", "2", "--output-junit", results], env=self.env,
                       capture_output=True, text=True, timeout=1200)
        self.assertEqual(sorted(self.restarted()), [f"never_{i}.exe" for i in range(4)])
        summary = subprocess.run(["python3", os.path.join(TOP, "scripts", "test-summary.py"), "this run", results],
                                 capture_output=True, text=True)
        self.assertEqual(summary.returncode, 1, summary.stdout)
        self.assertIn("more than 3 programs of this run had to be started twice", summary.stdout)

    def test_a_desktop_keeper_wine_cannot_start_ends_the_set_up_at_once_saying_why(self):
        # The session's own keeper is running; this one, which Wine cannot start, is waited for by the
        # same function as the run's set-up waits with: it must not wait out its limit of minutes.
        never = os.path.join(self.dir, "never_starts.exe")
        with open(never, "w") as f:
            f.write("not a program\n")
        env = dict(self.env, KIV_PRESET=PRESET)
        env.pop("KIV_WINE_ROOT", None)
        script = f'. "{TOP}/scripts/wine-env.sh" && kiv_start_keeper "$@"'
        done = subprocess.run(["bash", "-c", script, "keeper", never, os.path.join(self.dir, "desktop.up"),
                               os.path.join(self.dir, "keeper.log")], env=env, capture_output=True, text=True, timeout=300)
        self.assertEqual(done.returncode, 1, done.stdout + done.stderr)
        self.assertIn(f"wine: the desktop keeper of {PRESET} ended (status 1) before its window was up; Wine said:\n"
                      "  Application could not be started", done.stderr)

    def test_a_program_that_started_and_failed_is_not_started_again(self):
        env = dict(self.env, KIV_CASE_TIME_LIMIT="1")
        done = subprocess.run([WINE_RUN, PRESET, "hanging_case.exe"], cwd=BIN, env=env, capture_output=True, text=True,
                              timeout=600)
        self.assertEqual(done.returncode, 3, done.stdout + done.stderr)
        self.assertEqual(done.stdout.count("[ RUN      ] CaseTimeLimit.AHangingCaseEndsTheProgram"), 1, done.stdout)
        self.assertNotIn("wine-run:", done.stderr)
        self.assertEqual(self.restarted(), [])

    def test_a_program_that_started_and_failed_without_a_word_of_its_own_is_not_started_again(self):
        # Its started file tells it from a program Wine never started, whatever it wrote.
        for how in ("silent", "wine-like"):
            with self.subTest(how):
                env = dict(self.env, KIV_FAIL_AT_ONCE=how)
                done = subprocess.run([WINE_RUN, PRESET, "hanging_case.exe"], cwd=BIN, env=env, capture_output=True,
                                      text=True, timeout=600)
                self.assertEqual(done.returncode, 3, done.stdout + done.stderr)
                self.assertNotIn("wine-run:", done.stderr)
                self.assertEqual(done.stderr.count("err:module:import_dll"), 1 if how == "wine-like" else 0, done.stderr)
                self.assertEqual(self.restarted(), [])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
