#!/usr/bin/env python3
"""A run of whole test programs (one process per program, as in the emulated machine) must count and
report like a run of one process per case: scripts/whole-program-results.py puts each case of a
program's GoogleTest report in place of the program's one result in ctest's JUnit file, and
scripts/test-summary.py then reads it. Checked on small files of both kinds, written as ctest and
GoogleTest write them."""
import os
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

SCRIPTS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "scripts")

CTEST = """<?xml version="1.0" encoding="UTF-8"?>
<testsuite name="(empty)" tests="4" failures="{failures}" disabled="0" skipped="0" hostname="" time="0" timestamp="2026-12-13T00:34:28">
	<testcase name="goto_tests" classname="goto_tests" time="61.3" status="{goto_status}">
		<system-out>the program's output</system-out>
	</testcase>
	<testcase name="release.zip" classname="release.zip" time="5.1" status="run">
		<system-out>ok</system-out>
	</testcase>
	<testcase name="hard_tests" classname="hard_tests" time="431.3" status="{hard_status}">
		<system-out>[  TIMEOUT ] Hard.Soak ran past its limit of 2400 s; the program ends here</system-out>
	</testcase>
	<testcase name="frame_tests" classname="frame_tests" time="35.4" status="run">
		<system-out>all passed</system-out>
	</testcase>
</testsuite>
"""

GOTO_REPORT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="4" failures="{failures}" disabled="1" errors="0" time="61.296" name="AllTests">
  <testsuite name="Goto" tests="4" failures="{failures}" disabled="1" skipped="1" errors="0" time="38.7">
    <testcase name="DialogIsBuiltFromItsTemplate" status="run" result="completed" time="1.476" classname="Goto" />
    <testcase name="TwentyRecentPositionsScrollInTheDroppedList" status="run" result="skipped" time="0.312" classname="Goto">
      <skipped message="/work/main/tests/goto_test.cpp:116&#x0A;needs the window of a combo box&apos;s dropped list"><![CDATA[/work/main/tests/goto_test.cpp:116
needs the window of a combo box's dropped list]]></skipped>
    </testcase>
    <testcase name="PastedPositionFillsBothFields" status="run" result="completed" time="2.0" classname="Goto">{failure}</testcase>
    <testcase name="DISABLED_Later" status="notrun" result="suppressed" time="0" classname="Goto" />
  </testsuite>
</testsuites>
"""

FRAME_REPORT = """<?xml version="1.0" encoding="UTF-8"?>
<testsuites tests="2" failures="0" disabled="0" errors="0" time="1" name="AllTests">
  <testsuite name="Frame" tests="1" failures="0" disabled="0" skipped="0" errors="0" time="0.5">
    <testcase name="LoadsOnlyBesideHostVersion750" status="run" result="completed" time="0.5" classname="Frame" />
  </testsuite>
  <testsuite name="Gate/Versions" tests="1" failures="0" disabled="0" skipped="0" errors="0" time="0.5">
    <testcase name="Load/7_49" value_param="x" status="run" result="completed" time="0.5" classname="Gate/Versions" />
  </testsuite>
</testsuites>
"""

FAILURE = """
      <failure message="/work/main/tests/goto_test.cpp:140&#x0A;Expected equality" type=""><![CDATA[/work/main/tests/goto_test.cpp:140
Expected equality]]></failure>
    """


def run(goto_fails, hard_has_report):
    with tempfile.TemporaryDirectory() as d:
        results = os.path.join(d, "results.xml")
        reports = os.path.join(d, "whole-programs")
        os.mkdir(reports)
        with open(results, "w") as f:
            f.write(CTEST.format(failures=1 + goto_fails, goto_status="fail" if goto_fails else "run",
                                 hard_status="fail"))
        with open(os.path.join(reports, "goto_tests.xml"), "w") as f:
            f.write(GOTO_REPORT.format(failures=int(goto_fails), failure=FAILURE if goto_fails else ""))
        with open(os.path.join(reports, "frame_tests.xml"), "w") as f:
            f.write(FRAME_REPORT)
        if hard_has_report:
            with open(os.path.join(reports, "hard_tests.xml"), "w") as f:
                f.write(FRAME_REPORT.replace("Frame", "Hard").replace("Gate/Versions", "Hard2"))
        merged = subprocess.run([sys.executable, os.path.join(SCRIPTS, "whole-program-results.py"), results, reports],
                                capture_output=True, text=True)
        summary = subprocess.run([sys.executable, os.path.join(SCRIPTS, "test-summary.py"), "32-bit run", results],
                                 capture_output=True, text=True)
        cases = {c.get("name"): c for c in ET.parse(results).getroot().iter("testcase")}
        return merged, summary, cases


class WholeProgramResults(unittest.TestCase):
    def test_each_case_of_a_program_stands_in_its_place(self):
        merged, summary, cases = run(goto_fails=False, hard_has_report=False)
        self.assertEqual(merged.returncode, 0, merged.stderr)
        self.assertEqual(list(cases), [
            "Goto.DialogIsBuiltFromItsTemplate", "Goto.TwentyRecentPositionsScrollInTheDroppedList",
            "Goto.PastedPositionFillsBothFields", "Goto.DISABLED_Later", "release.zip",
            "hard_tests", "Frame.LoadsOnlyBesideHostVersion750", "Gate/Versions.Load/7_49"])

    def test_the_summary_counts_cases_and_gives_each_skip_its_reason(self):
        table = [
            # goto fails, hard has a report, the summary's first lines
            (False, True, ["32-bit run: 9 tests, 7 passed, 0 failed, 2 skipped",
                           "  skipped, needs the window of a combo box's dropped list:",
                           "    Goto.TwentyRecentPositionsScrollInTheDroppedList",
                           "  skipped, disabled:",
                           "    Goto.DISABLED_Later"]),
            (True, True, ["32-bit run: 9 tests, 6 passed, 1 failed, 2 skipped"]),
            # a program that ended without its report (a crash, its time limit) is one failed test
            (False, False, ["32-bit run: 8 tests, 5 passed, 1 failed, 2 skipped"]),
        ]
        for goto_fails, hard_has_report, expected in table:
            with self.subTest(goto_fails=goto_fails, hard_has_report=hard_has_report):
                _, summary, cases = run(goto_fails, hard_has_report)
                lines = summary.stdout.splitlines()
                self.assertEqual(lines[:len(expected)], expected, summary.stdout)
                self.assertEqual(summary.returncode, 1 if goto_fails or not hard_has_report else 0)
                if goto_fails:
                    self.assertIn("  FAILED Goto.PastedPositionFillsBothFields", lines)
                    self.assertIn("Expected equality", cases["Goto.PastedPositionFillsBothFields"].findtext("system-out"))
                if not hard_has_report:
                    self.assertIn("  FAILED hard_tests", lines)
                    self.assertIn("TIMEOUT", cases["hard_tests"].findtext("system-out"))


if __name__ == "__main__":
    unittest.main()
