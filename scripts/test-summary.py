#!/usr/bin/env python3
"""Prints the count of each test run from ctest's JUnit files, and every skipped test with its reason.

Arguments: pairs of a run's name and its JUnit file."""
import sys
import xml.etree.ElementTree as ET


def skip_reason(case):
    out = case.findtext("system-out") or ""
    lines = out.splitlines()
    for i, line in enumerate(lines):
        if line.endswith(": Skipped") and i + 1 < len(lines):
            return lines[i + 1].strip()
    return "no reason given"


status = 0
args = sys.argv[1:]
for name, path in zip(args[0::2], args[1::2]):
    try:
        cases = list(ET.parse(path).getroot().iter("testcase"))
    except (OSError, ET.ParseError):
        print(f"{name}: no results (the run did not reach its tests; its output above says why)")
        status = 1
        continue
    passed = [c for c in cases if c.get("status") == "run"]
    skipped = [c for c in cases if c.find("skipped") is not None]
    failed = [c for c in cases if c not in passed and c not in skipped]
    print(f"{name}: {len(cases)} tests, {len(passed)} passed, {len(failed)} failed, {len(skipped)} skipped")
    reasons = {}
    for c in skipped:
        reasons.setdefault(skip_reason(c), []).append(c.get("name"))
    for reason, names in reasons.items():
        print(f"  skipped, {reason}:")
        for n in names:
            print(f"    {n}")
    for c in failed:
        print(f"  FAILED {c.get('name')}")
    if failed:
        status = 1
sys.exit(status)
