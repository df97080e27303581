#!/usr/bin/env python3
"""Puts each case of a test program that ran whole (one process for all its cases) in place of the
program's own result in ctest's JUnit file, so that the counts and the skipped tests read as in a run
of one process per case.

Arguments: ctest's JUnit file (rewritten in place) and the folder of the programs' GoogleTest reports
(<program>.xml). A program without a report (it crashed, or was stopped at its time limit) stays one
failed test under its own name, with its output."""
import sys
import xml.etree.ElementTree as ET

results_path, reports = sys.argv[1], sys.argv[2]
tree = ET.parse(results_path)
suite = tree.getroot()


def cases_of(program):
    try:
        report = ET.parse(f"{reports}/{program}.xml").getroot()
    except (OSError, ET.ParseError):
        return None
    cases = []
    for case in report.iter("testcase"):
        name = f"{case.get('classname')}.{case.get('name')}"
        new = ET.Element("testcase", name=name, classname=name, time=case.get("time", "0"))
        failures = case.findall("failure")
        skipped = case.find("skipped")
        out = ET.SubElement(new, "system-out")
        if case.get("status") == "notrun":   # a disabled case, which ctest too reports as skipped
            new.set("status", "disabled")
            ET.SubElement(new, "skipped", message="Disabled")
            out.text = f"{program}: Skipped\ndisabled\n"
        elif failures:
            new.set("status", "fail")
            ET.SubElement(new, "failure", message="Failed")
            out.text = "\n".join(f.get("message", "") for f in failures) + "\n"
        elif skipped is not None or case.get("result") == "skipped":
            new.set("status", "notrun")
            reason = (skipped.get("message", "") if skipped is not None else "").strip()
            # As GoogleTest prints a skip: the place, then the reason (scripts/test-summary.py reads it).
            ET.SubElement(new, "skipped", message="skipped")
            out.text = f"{program}: Skipped\n{reason.splitlines()[-1] if reason else ''}\n"
        else:
            new.set("status", "run")
        cases.append(new)
    return cases


status = 0
for element in list(suite):
    if element.tag != "testcase":
        continue
    cases = cases_of(element.get("name"))
    if cases is None:
        continue
    index = list(suite).index(element)
    suite.remove(element)
    for offset, case in enumerate(cases):
        suite.insert(index + offset, case)

all_cases = list(suite.iter("testcase"))
suite.set("tests", str(len(all_cases)))
suite.set("failures", str(sum(1 for c in all_cases if c.get("status") == "fail")))
suite.set("skipped", str(sum(1 for c in all_cases if c.find("skipped") is not None)))
tree.write(results_path, encoding="UTF-8", xml_declaration=True)
