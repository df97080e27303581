#!/usr/bin/env python3
"""Prints the count of each test run from ctest's JUnit files, every skipped test with its reason, every
test that failed or never ran, and every program that Wine had to start twice.

Arguments: pairs of a run's name and its JUnit file. The programs Wine could not start the first time
(scripts/wine-run) are read from restarts.log beside the JUnit file.

The status is 1 when a run has no results, a test failed, a test never ran (ctest could not find its
program, say: ctest reports it as skipped, but no skip of GoogleTest's gave a reason), or Wine had to
start more than MAX_RESTARTS programs of a run twice. When the failed tests of a run all failed alike
(Wine's own message, the same for each), the cause is said once."""
import os
import re
import sys
import xml.etree.ElementTree as ET

# Wine's start failure is rare (a few in ten thousand starts at worst); more than this in one run says
# that something is wrong with Wine here, not with luck.
MAX_RESTARTS = 3

# Lines in which Wine, not the program, speaks.
WINE_SAYS = re.compile(r"^(wine: .*|err:.*|Application could not be started.*|wine-run: .*)$")


def output(case):
    return case.findtext("system-out") or ""


def skip_reason(case):
    """GoogleTest's reason for a skip, or None when no skip of GoogleTest's is in the output."""
    if case.get("status") == "disabled":
        return "disabled"
    lines = output(case).splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines):
            return lines[i + 1].strip() or "no reason given"
    return None


def cause(case):
    """What Wine said in a failed test's output (its first such line), or None."""
    for line in output(case).splitlines():
        line = line.strip()
        if WINE_SAYS.match(line):
            return line
    return None


def restarts_of(results_path):
    try:
        with open(os.path.join(os.path.dirname(results_path), "restarts.log"), encoding="utf-8", errors="replace") as f:
            return [line.rstrip("\n").split("\t", 1) for line in f if line.strip()]
    except OSError:
        return []


def summarise(name, path):
    """Prints one run's counts and lists; returns False when the run is red."""
    try:
        cases = list(ET.parse(path).getroot().iter("testcase"))
    except (OSError, ET.ParseError):
        print(f"{name}: no results (the run did not reach its tests; its output above says why)")
        return False
    skipped, never_ran, passed, failed = [], [], [], []
    for c in cases:
        if c.find("skipped") is not None or c.get("status") in ("notrun", "disabled"):
            (skipped if skip_reason(c) is not None else never_ran).append(c)
        elif c.get("status") == "run":
            passed.append(c)
        else:
            failed.append(c)
    restarts = restarts_of(path)
    print(f"{name}: {len(cases)} tests, {len(passed)} passed, {len(failed)} failed, {len(skipped)} skipped"
          + (f", {len(never_ran)} never ran" if never_ran else "")
          + (f"; {len(restarts)} started twice" if restarts else ""))
    reasons = {}
    for c in skipped:
        reasons.setdefault(skip_reason(c), []).append(c.get("name"))
    for reason, names in reasons.items():
        print(f"  skipped, {reason}:")
        for n in names:
            print(f"    {n}")
    for c in never_ran:
        why = c.find("skipped").get("message", "") if c.find("skipped") is not None else c.get("status")
        print(f"  NEVER RAN {c.get('name')} ({output(c).strip() or why})")
    causes = {cause(c) for c in failed}
    if len(failed) > 1 and len(causes) == 1 and None not in causes:
        everything = " (every test of the run)" if len(failed) == len(cases) else ""
        print(f"  all {len(failed)} failed tests{everything} failed alike; Wine said: {causes.pop()}")
        for c in failed:
            print(f"  FAILED {c.get('name')}")
    else:
        for c in failed:
            said = cause(c)
            print(f"  FAILED {c.get('name')}" + (f" (Wine said: {said})" if said else ""))
    for entry in restarts:
        program, why = entry[0], entry[1] if len(entry) > 1 else ""
        print(f"  started twice: {program} ({why})")
    if len(restarts) > MAX_RESTARTS:
        print(f"  more than {MAX_RESTARTS} programs of this run had to be started twice: Wine does not start "
              "programs reliably here, which is a fault to find, not luck")
    return not failed and not never_ran and len(restarts) <= MAX_RESTARTS


status = 0
args = sys.argv[1:]
for run, results in zip(args[0::2], args[1::2]):
    if not summarise(run, results):
        status = 1
sys.exit(status)
