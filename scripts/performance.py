#!/usr/bin/env python3
"""Writes docs/performance.md from the benchmarks' outputs: each ratio, what it compares and why
that is the floor, the machine, and the size of the 32-bit DLL.

Usage: performance.py OUTPUT_DIR DLL PAGE
"""
import datetime
import os
import platform
import subprocess
import sys

out, dll, page = sys.argv[1:4]

BENCHES = [
    ("tick_bench", "A host tick with the title-bar hook",
     "A host tick with the module's title-bar hook registered while the simulation clock's second has not changed, "
     "against the same tick in the same host state (the module loaded and started, a mission running, every hook "
     "registered) with an empty hook in the title hook's place. That is the floor: the host's own cost of a frame "
     "and of calling a hook, which no module can go below. The two are measured in alternating rounds; each is given "
     "with the least, median and most of its rounds, so that a difference can be told from noise. The ratio of the "
     "medians tells what the module adds to every frame of a mission."),
    ("flight_bench", "Select Flight, and the start-up pass",
     "Opening Select Flight with 1,024 and 4,096 flights until it is ready, against reading the same keys of the "
     "same files once with the system's profile functions, the least any catalogue of those files must do. Then "
     "the start-up pass over the 21 default flights against rewriting those files directly with the same profile "
     "calls: the floor of the work the pass has to do."),
    ("about_bench", "An animation step of the About box",
     "One animation step through the About box (its timer message, the module asking the host's model control for "
     "a step) against the model control's own step and drawing asked for directly: the floor is the host's drawing, "
     "which the module cannot avoid."),
    ("goto_bench", "The go-to dialog with 128 stored positions",
     "Opening the go-to dialog until it is ready and closing it, with no stored positions and with 128, beside the "
     "cost of reading and of writing the same configuration file once with the profile functions: the list's share "
     "of the dialog's time, and the file's own cost as its floor."),
    ("cockpit_bench", "A keystroke in the NAV1 frequency field",
     "One keystroke in the navigation radios' NAV1 frequency field, which looks the station up again and updates "
     "the station area, against the host's station lookup alone (the floor: the lookup is the work the keystroke "
     "asks for) and against a keystroke into a bare edit control."),
]
TREES = [("windows-x86", "32-bit deliverable, 32-bit stand-in host"), ("windows-x64", "64-bit build, 64-bit stand-in host")]


def machine():
    cpu = "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    cpu = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    wine = subprocess.run(["/usr/lib/wine/wine64", "--version"], capture_output=True, text=True).stdout.strip()
    return f"{cpu}, {os.cpu_count()} cores, {platform.system()} {platform.release()}, {wine or 'Wine'}"


lines = ["# Performance", "",
         "Written by `make bench` (`scripts/bench.sh`), which runs every benchmark in one run under Wine. Each",
         "benchmark measures a piece of the module against the floor it cannot go below, and gives their ratio."]
skipped = os.path.join(out, "windows-x86.skipped")
if os.path.exists(skipped):
    with open(skipped) as f:
        why = f.read().strip()
    lines += ["The benchmarks of the 32-bit deliverable were skipped in this run (" + why + "): there,",
              "32-bit programs run only in an emulated machine, whose software-emulated CPU measures nothing",
              "useful. The figures below are the 64-bit build's alone, the two that type into text fields among them."]
else:
    lines += ["The benchmarks that need no text field ran against the 32-bit deliverable in the 32-bit stand-in host",
              "as well as against the 64-bit build; the two that type into text fields ran in the 64-bit tree only,",
              "where the fields are Wine's own (in the 32-bit tree they would time the stand-in fields)."]
lines += ["",
          f"- Measured: {datetime.datetime.now().strftime('%Y-%m-%d %H:%M')}",
          f"- Machine: {machine()}",
          f"- The 32-bit `Kiv_Weather.dll`: {os.path.getsize(dll):,} bytes", ""]
for bench, title, what in BENCHES:
    lines += [f"## {title}", "", what, ""]
    for tree, label in TREES:
        path = os.path.join(out, f"{bench}.{tree}.txt")
        if not os.path.exists(path):
            continue
        with open(path) as f:
            text = f.read().strip()
        lines += [f"{label}:", "", "```", text, "```", ""]
with open(page, "w") as f:
    f.write("\n".join(lines))
