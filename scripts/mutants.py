#!/usr/bin/env python3
"""Plants faults one at a time in the lines a change touches and reports which ones no test notices.

    scripts/mutants.py [--base COMMIT] [--files PATH...] [--every N] [--sample N] [--seed S] [--after PATH:LINE]

Which lines: those changed since --base (default HEAD~1; the working tree against that commit, files
git does not track yet included), or every line of --files (files or folders), in the module's
sources, the stand-in host's checks and scripts/ (the folders of TABLE below). Each line gets at most
one fault, picked from the operators that apply to it by the seed; --every N keeps one line of each N
of a file's lines that take one (the sweep's density), --sample N keeps N faults, picked by the same
seed. The report states the seed, so a run can be repeated with --seed; --after PATH:LINE keeps the
faults that come after that line in the run's order (by file, then line), to go on with a run of the
same seed that stopped there.

Which tests a fault runs: those that execute its line. The native and 64-bit trees each have a twin
built for gcov (build/<tree>-coverage); every test of the twin runs alone once, and gcov's counts tell
which lines it executed. The map is kept in build/mutants/coverage and measured again when the
sources have changed. A fault then runs, native tests first, each tree's tests that execute its line,
the quickest first (by ctest's record of their times), until one fails; a line that compiles to no
code of its own (data, a declaration) runs the tests that run any code of its file. A line that no
test of the trees that compile it executes survives without a build. What no coverage is measured of
(scripts, the 32-bit tree's own lines, `#if defined(__i386__)`) runs the steps of TABLE.

For each fault: the file is planted; the programs of the chosen tests are built (a fault that does not
compile is dropped, and said so); the tests run in one Wine session per tree for the whole run; the
file is restored. A failing test kills the fault only if it passes on the trees built from the
restored sources: at the end, each test that killed a fault runs once more there, alone; one that
fails again is named flaky and its kills count as survived. Before a file is planted, its original
goes to build/mutants/original and a marker to build/mutants/planted.json: a run that was interrupted
for good (killed, the machine stopped) is restored by the next run before anything else.

The ledger, docs/mutants.md, lists the faults that no input can tell apart from the code as it is,
each with its reason: such a fault is not planted and counts as equivalent; an entry whose line is no
longer in its file, or no longer takes that fault, is reported as stale.

Says a line as each fault ends and while a step runs long, and writes build/mutants/report.md (each
fault with how it was found and how long it took, counts per folder). Exits 0 whatever it finds: it
is a report, not a gate (a fault of its own, such as a missing tree, is not 0).

--top and --table serve its own tests: another project folder (with build/<tree> folders built by
CMake and Ninja) and a JSON table in TABLE's form.
"""
import argparse
import hashlib
import json
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import threading
import time
import xml.etree.ElementTree as ET

SCRIPTS = os.path.dirname(os.path.abspath(__file__))

# Which files take faults, and the tests of what no coverage is measured of: the longest matching path
# prefix wins. Each step is a tree and a ctest name pattern; the steps run in order, the narrow ones
# first and the broad suites last. In the 32-bit tree the programs run whole (one process each, as in
# the emulated machine), so its patterns name programs. A tree's steps run only for a line that tree
# compiles (for scripts, always); the 32-bit tree's only for what the 64-bit tree does not compile
# (the deliverable's own code). The native and 64-bit trees' steps stand in for their coverage only
# where it cannot tell (a line of data in a file none of whose code any test runs).
BROAD_X64 = r"^(States/HostStateTest|Hard|EachDialog/Reentry|Inputs/Damaged)\."
BROAD_X86 = r"^(deliverable_tests|deliverable\.exports_and_imports|release\.zip|host_state_tests|hard_tests)$"
TABLE = {
    "location/": [
        ["native", r"^(Encodings|CoordinateText|CoordinateParser|Normaliser|StoredPosition|WholePosition|RecentItem|"
                   r"PackedDegrees|PositionForms|WrittenPositions|GridReferences)\."],
        ["windows-x64", r"^(Goto|Sources/GotoPaste|ModuleCode)\."],
        ["windows-x86", r"^goto_tests$"],
        ["windows-x64", BROAD_X64],
        ["windows-x86", BROAD_X86],
    ],
    "common/": [
        ["native", r"^(Numbers|MissionTime|Elementary)\."],
        ["windows-x64", r"^(ModuleCode|Cases/DisplaySwitch|Frame|Title|Events)\."],
        ["windows-x86", r"^(common_tests|frame_tests)$"],
        ["native", r"."],
        ["windows-x64", BROAD_X64],
        ["windows-x86", BROAD_X86],
    ],
    "module/": [
        ["native", r"^DayOfYear\."],
        ["windows-x64", r"^(Frame|Title|Menu|Events|Commands|ModuleCode|Cases/DisplaySwitch|StandinHost)\."],
        ["windows-x86", r"^(frame_tests|menu_tests|event_tests|command_tests)$"],
        ["windows-x64", BROAD_X64],
        ["windows-x86", BROAD_X86],
    ],
    "flights/": [
        ["native", r"^TitleOrder\."],
        ["windows-x64", r"^Flights\."],
        ["windows-x86", r"^flight_tests$"],
        ["windows-x64", BROAD_X64],
        ["windows-x86", BROAD_X86],
    ],
    "cockpit/": [
        ["native", r"^(VerticalSpeed|ObsCourse|NavigationMode)\."],
        ["windows-x64", r"^Cockpit\."],
        ["windows-x86", r"^cockpit_tests$"],
        ["windows-x64", BROAD_X64],
        ["windows-x86", BROAD_X86],
    ],
    "options/": [
        ["windows-x64", r"^(Options|Zavuz|Menu)\."],
        ["windows-x86", r"^(options_tests|menu_tests)$"],
        ["windows-x64", BROAD_X64],
        ["windows-x86", BROAD_X86],
    ],
    "about/": [
        ["windows-x64", r"^About\."],
        ["windows-x86", r"^about_tests$"],
        ["windows-x64", BROAD_X64],
        ["windows-x86", BROAD_X86],
    ],
    # The stand-in host's checks that every test relies on: the FPU watch, the journal of unexpected
    # calls, the stack balance (in 32-bit code), the fault watch.
    "host/host_checks.": [
        ["windows-x64", r"^(StandinHost|Frame)\."],
        ["windows-x86", r"^(deliverable_tests|frame_tests)$"],
    ],
    # The run's own machinery. Every Windows test goes through scripts/wine-run and Wine's session.
    "scripts/": [
        ["native", r"^(runner|machine)\."],
        ["windows-x64", r"^(runner\.|Frame\.)"],
    ],
    "scripts/mutants.py": [["native", r"^runner\.mutants$"]],
    "scripts/make_release.py": [["windows-x86", r"^release\.zip$"]],
}

SOURCE_SUFFIXES = {".cpp": "cpp", ".h": "cpp", ".c": "cpp", ".hpp": "cpp", ".sh": "shell", ".py": "python"}


def language_of(path):
    suffix = os.path.splitext(path)[1]
    if suffix in SOURCE_SUFFIXES:
        return SOURCE_SUFFIXES[suffix]
    if suffix:
        return None
    try:
        with open(path, "rb") as f:
            first = f.readline(200)
    except OSError:
        return None
    if first.startswith(b"#!") and (b"bash" in first or first.rstrip().endswith(b"/sh")):
        return "shell"
    if first.startswith(b"#!") and b"python" in first:
        return "python"
    return None


# ---- Masking: what is code on each line ---------------------------------------------------------------
# Each line is masked to the same length: the contents of comments become blanks and the contents of
# string and character literals become '_', so that the operators meet code only and a comment-only
# line reads as blank.

def mask_cpp(text):
    out = []
    i, n = 0, len(text)
    state = "code"
    while i < n:
        c = text[i]
        nxt = text[i + 1] if i + 1 < n else ""
        if state == "code":
            if c == "/" and nxt and nxt in "/*":
                state = "line" if nxt == "/" else "block"
                out.append("  ")
                i += 2
                continue
            if c in "\"'":
                state = c
            out.append(c)
        elif state == "line":
            if c == "\n":
                state = "code"
                out.append(c)
            else:
                out.append(" ")
        elif state == "block":
            if c == "*" and nxt == "/":
                state = "code"
                out.append("  ")
                i += 2
                continue
            out.append("\n" if c == "\n" else " ")
        else:   # inside a literal opened by state's quote
            if c == "\\" and nxt:
                out.append("__" if nxt != "\n" else "_\n")
                i += 2
                continue
            if c == state or c == "\n":
                state = "code"
                out.append(c)
            else:
                out.append("_")
        i += 1
    return "".join(out)


def mask_python(text):
    out = []
    i, n = 0, len(text)
    quote = None
    while i < n:
        c = text[i]
        if quote is None:
            if c == "#":
                while i < n and text[i] != "\n":
                    out.append(" ")
                    i += 1
                continue
            if c in "\"'":
                quote = text[i:i + 3] if text[i:i + 3] in ('"""', "'''") else c
                out.append(quote)
                i += len(quote)
                continue
            out.append(c)
            i += 1
        else:
            if c == "\\" and i + 1 < n:
                out.append("_\n" if text[i + 1] == "\n" else "__")
                i += 2
                continue
            if text.startswith(quote, i):
                out.append(quote)
                i += len(quote)
                quote = None
                continue
            if c == "\n" and len(quote) == 1:
                quote = None
                out.append(c)
            else:
                out.append("\n" if c == "\n" else "_")
            i += 1
    return "".join(out)


def mask_shell(text):
    """Comments blank; quoted text and here-documents' bodies '_' (a here-document is data, often
    another language's code)."""
    lines = text.split("\n")
    out = []
    heredoc = None
    for line in lines:
        if heredoc is not None:
            out.append("_" * len(line))
            if line.strip() == heredoc:
                heredoc = None
            continue
        masked = []
        i, n = 0, len(line)
        quote = None
        while i < n:
            c = line[i]
            if quote is None:
                if c == "#" and (i == 0 or line[i - 1] in " \t;|&(") :
                    masked.append(" " * (n - i))
                    break
                if c == "\\" and i + 1 < n:
                    masked.append("__")
                    i += 2
                    continue
                if c in "\"'":
                    quote = c
                masked.append(c)
            else:
                if quote == '"' and c == "\\" and i + 1 < n:
                    masked.append("__")
                    i += 2
                    continue
                if c == quote:
                    quote = None
                    masked.append(c)
                else:
                    masked.append("_")
            i += 1
        masked = "".join(masked)
        out.append(masked)
        m = re.search(r"<<-?\s*(['\"]?)(\w+)\1", line)
        if m and "<<<" not in line:
            heredoc = m.group(2)
    return "\n".join(out)


# ---- The operators ------------------------------------------------------------------------------------
# Each operator finds its places on a line's masked text and gives the line's new text for each. A
# candidate is (operator, new line).

def swaps(pattern, table, name):
    """An operator that swaps the text a pattern matches for its partner in table."""
    regex = re.compile(pattern)

    def find(line, masked, context):
        for m in regex.finditer(masked):
            word = m.group(0)
            if word in table:
                yield name, line[:m.start()] + table[word] + line[m.end():]
    return find


def cpp_boundary():
    return swaps(r"(?<=[\w)\]] )(<=|>=|<|>)(?= )", {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}, "boundary")


def cpp_not_dropped(line, masked, context):
    for m in re.finditer(r"!(?=[\w(])", masked):
        yield "! dropped", line[:m.start()] + line[m.end():]


# An integer literal: not the digits of a float's exponent ("6.9e-01"), nor an octal one ("017").
INTEGER = re.compile(r"(?<![\w.])(?<![eE][+-])(0[xX][0-9a-fA-F]+|0|[1-9]\d*)([uUlL]*)(?![\w.])")


# A parameter declared as an array, up to its size: "(const char* text, float numbers[".
PARAMETER_ARRAY = re.compile(r"[(,]\s*(?:const\s+)?[A-Za-z_][\w:]*(?:\s*\*+\s*|\s+)(?:const\s+)?[A-Za-z_]\w*\s*\[\s*$")


def cpp_integer(line, masked, context):
    for m in INTEGER.finditer(masked):
        if masked[m.end():m.end() + 1] in (".", "e", "E"):
            continue
        before = masked[:m.start()]
        if before.count("(") >= before.count(")") and PARAMETER_ARRAY.search(before):
            # An array parameter's size, no part of its type (it is a pointer): in an open parameter
            # list, or on a line that goes on with one (no parenthesis of its own).
            continue
        value = int(m.group(1), 0)
        steps = [1] if value == 0 else [1, -1]
        if re.match(r"\s*[A-Za-z_][\w\s*]*\[[^\]]*$", masked[:m.start()]) and "=" not in masked[:m.start()]:
            steps = [-1]   # a declared array's size: one more changes nothing
        for step in steps:
            new = value + step
            text = hex(new) if m.group(1).lower().startswith("0x") else str(new)
            yield "constant %+d" % step, line[:m.start(1)] + text + line[m.end(1):]


CALL = re.compile(r"^(\s*)((?:[A-Za-z_][\w:]*(?:\.|->))*[A-Za-z_][\w:]*\s*\(.*\)\s*;)\s*$")
NOT_CALLS = {"return", "if", "while", "for", "switch", "sizeof", "delete", "case", "else", "do", "goto",
             "static_assert", "throw", "new", "defined"}


def balanced(text):
    depth = 0
    for c in text:
        depth += c == "("
        depth -= c == ")"
        if depth < 0:
            return False
    return depth == 0


def cpp_call_dropped(line, masked, context):
    m = CALL.match(masked)
    if not m:
        return
    first = re.match(r"[A-Za-z_]\w*", m.group(2)).group(0)
    if first in NOT_CALLS or not balanced(m.group(2)):
        return
    yield "call dropped", line[:m.start(2)] + "(void)0;" + line[m.end(2):]


def cpp_return(line, masked, context):
    m = re.search(r"\breturn\s+(-?\d+|true|false|TRUE|FALSE|nullptr|NULL)\s*;", masked)
    if not m:
        return
    other = {"0": "1", "1": "0", "true": "false", "false": "true", "TRUE": "FALSE", "FALSE": "TRUE",
             "nullptr": None, "NULL": None}.get(m.group(1), "0")
    if other is not None:
        yield "return of the other value", line[:m.start(1)] + other + line[m.end(1):]


def cpp_break(line, masked, context):
    for m in re.finditer(r"\b(break|continue)\s*;", masked):
        # A break dropped before the next case label falls through, which the compiler must be told.
        instead = "[[fallthrough]];" if m.group(1) == "break" and context["next_is_case"] else ";"
        yield m.group(1) + " dropped", line[:m.start()] + instead + line[m.end():]


def cpp_row_dropped(line, masked, context):
    if re.match(r"^\s*\{.*\}\s*,?\s*$", masked) and masked.count("{") == masked.count("}"):
        yield "row dropped", ""


CPP_OPERATORS = [
    cpp_boundary(),
    swaps(r"(?<![=!<>])(==|!=)(?!=)", {"==": "!=", "!=": "=="}, "==/!="),
    swaps(r"(?<= )(&&|\|\|)(?= )", {"&&": "||", "||": "&&"}, "&&/||"),
    cpp_not_dropped,
    swaps(r"(?<= )(\+|-|\+=|-=)(?= )", {"+": "-", "-": "+", "+=": "-=", "-=": "+="}, "+/-"),
    swaps(r"(?<= )(\*|/|\*=|/=)(?= )", {"*": "/", "/": "*", "*=": "/=", "/=": "*="}, "*//"),
    cpp_integer,
    swaps(r"\b(true|false|TRUE|FALSE)\b", {"true": "false", "false": "true", "TRUE": "FALSE", "FALSE": "TRUE"},
          "true/false"),
    cpp_call_dropped,
    cpp_return,
    cpp_break,
    cpp_row_dropped,
]

SHELL_TEST_OPS = {"-eq": "-ne", "-ne": "-eq", "-lt": "-ge", "-ge": "-lt", "-gt": "-le", "-le": "-gt",
                  "-z": "-n", "-n": "-z", "=": "!=", "==": "!=", "!=": "="}


def shell_test_negated(line, masked, context):
    if not re.search(r"(^|[\s;!&|(])\[\[? ", masked):
        return
    for m in re.finditer(r"(?<= )(-eq|-ne|-lt|-ge|-gt|-le|-z|-n|==|!=|=)(?= )", masked):
        yield "test negated", line[:m.start()] + SHELL_TEST_OPS[m.group(1)] + line[m.end():]
    for m in re.finditer(r"\[\[? (?=-[defsxrwLhp] )", masked):
        yield "test negated", line[:m.end()] + "! " + line[m.end():]


def shell_append(line, masked, context):
    for m in re.finditer(r"(?<![<>])>>(?!>)", masked):
        yield ">>/>", line[:m.start()] + ">" + line[m.end():]


def shell_failure_dropped(line, masked, context):
    pattern = r"\s*\|\|\s*(?:\w+=\S+|exit(?:\s+\d+)?|return(?:\s+\d+)?|true|:)(?=\s*(?:;|$|\)|&&|\}))"
    for m in re.finditer(pattern, masked):
        yield "|| ... dropped", line[:m.start()] + line[m.end():]


def shell_exit(line, masked, context):
    for m in re.finditer(r"\b(exit|return)\s+(\d+)\b", masked):
        other = "1" if m.group(2) == "0" else "0"
        yield "exit status", line[:m.start(2)] + other + line[m.end(2):]


def shell_default(line, masked, context):
    for m in re.finditer(r"\$\{\w+:?[-=]([^}]*)\}", line):
        if masked[m.start():m.start() + 2] != "${":
            continue
        value = m.group(1)
        if re.fullmatch(r"\d+", value):
            new = str(int(value) + 1)
        elif value:
            new = ""
        else:
            continue
        yield "default changed", line[:m.start(1)] + new + line[m.end(1):]


SHELL_OPERATORS = [shell_append, shell_test_negated, shell_failure_dropped, shell_exit, shell_default]

def python_membership(line, masked, context):
    table = {"in": "not in", "not in": "in", "is": "is not", "is not": "is"}
    for m in re.finditer(r"(?<= )(not in|is not|in|is)(?= )", masked):
        # A loop's `in` is no comparison.
        if m.group(1) == "in" and re.search(r"\bfor\s+[\w\s,()\[\]]+$", masked[:m.start()]):
            continue
        yield "in/is negated", line[:m.start()] + table[m.group(1)] + line[m.end():]


PYTHON_OPERATORS = [
    swaps(r"(?<= )(<=|>=|<|>)(?= )", {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}, "boundary"),
    swaps(r"(?<= )(==|!=)(?= )", {"==": "!=", "!=": "=="}, "==/!="),
    python_membership,
    swaps(r"(?<= )(and|or)(?= )", {"and": "or", "or": "and"}, "and/or"),
]


def cpp_skipped(masked_line):
    stripped = masked_line.strip()
    if not stripped:
        return True
    if stripped.startswith("#") and not stripped.startswith("#define"):
        return True
    # The debug log's lines: what they say changes nothing the module does.
    return bool(re.search(r"\b(__x_dbg|OutputDebugString[AW]?|static_assert)\s*\(", masked_line))


def faults_of_text(language, text):
    """Every line's candidates: {line number: [(operator, new line), ...]}."""
    lines = text.split("\n")
    masked = {"cpp": mask_cpp, "python": mask_python, "shell": mask_shell}[language](text).split("\n")
    operators = {"cpp": CPP_OPERATORS, "python": PYTHON_OPERATORS, "shell": SHELL_OPERATORS}[language]
    found = {}
    for number, (line, mline) in enumerate(zip(lines, masked), start=1):
        if language == "cpp":
            if cpp_skipped(mline):
                continue
        elif not mline.strip() or mline.lstrip().startswith("#!"):
            continue
        following = next((m for m in masked[number:] if m.strip()), "")
        context = {"next_is_case": bool(re.match(r"\s*(case\b|default\s*:)", following))}
        candidates = [c for op in operators for c in op(line, mline, context) if c[1] != line]
        if candidates:
            found[number] = candidates
    return found


def i386_only_lines(text):
    """Line numbers inside `#if defined(__i386__)` (compiled in the 32-bit tree only) and inside its
    #else (never compiled there)."""
    only, never = set(), set()
    stack = []
    for number, line in enumerate(text.split("\n"), start=1):
        s = line.strip()
        if re.match(r"#\s*if", s):
            stack.append(["__i386__" in s and "!" not in s, False])
        elif re.match(r"#\s*el", s) and stack:
            stack[-1][1] = True
        elif re.match(r"#\s*endif", s) and stack:
            stack.pop()
        elif any(is386 and not in_else for is386, in_else in stack):
            only.add(number)
        elif any(is386 and in_else for is386, in_else in stack):
            never.add(number)
    return only, never


# ---- The ledger of equivalent faults ------------------------------------------------------------------
# docs/mutants.md holds, in a table, each fault that no input can tell apart from the code as it is: its
# file, the line's text, the line with the fault, and why. The runner plants none of them, and reports
# an entry whose line is no longer in its file (or no longer takes that fault) as stale.

LEDGER = os.path.join("docs", "mutants.md")
LEDGER_ROW = re.compile(r"^\|\s*([^|`\s][^|]*?)\s*\|\s*``\s(.*?)\s``\s*\|\s*``\s(.*?)\s``\s*\|\s*(.*?)\s*\|\s*$")


def unescape(text):
    return text.replace("\\|", "|")


def read_ledger(top):
    """The ledger's entries: [{"path", "before", "after", "why", "row"}], the lines compared stripped."""
    path = os.path.join(top, LEDGER)
    if not os.path.exists(path):
        return []
    entries = []
    with open(path, encoding="utf-8") as f:
        for number, line in enumerate(f, start=1):
            m = LEDGER_ROW.match(line.replace("\\|", "\x00"))
            if not m:
                continue
            file, before, after, why = (g.replace("\x00", "|") for g in m.groups())
            if file in ("File", "---"):
                continue
            after = "" if after == "(the line removed)" else after
            entries.append({"path": file.strip(), "before": before.strip(), "after": after.strip(), "why": why.strip(),
                            "row": number})
    return entries


def ledger_key(path, before, after):
    return path, before.strip(), after.strip()


def stale_entries(top, entries):
    """Entries whose line is no longer in their file, or no longer takes their fault; with the reason."""
    stale = []
    texts = {}
    for entry in entries:
        path = entry["path"]
        if path not in texts:
            full = os.path.join(top, path)
            language = language_of(full) if os.path.isfile(full) else None
            texts[path] = None
            if language:
                with open(full, newline="") as f:
                    text = f.read()
                texts[path] = (text.split("\n"), faults_of_text(language, text))
        if texts[path] is None:
            stale.append((entry, "its file is gone"))
            continue
        lines, faults = texts[path]
        numbers = [n for n, line in enumerate(lines, start=1) if line.strip() == entry["before"]]
        if not numbers:
            stale.append((entry, "its line is no longer in the file"))
        elif not any(after.strip() == entry["after"] for n in numbers for _, after in faults.get(n, [])):
            stale.append((entry, "its line no longer takes that fault"))
    return stale


# ---- Coverage: which test executes which line ---------------------------------------------------------
# Each tree whose coverage is measured has a twin built for gcov (build/<tree>-coverage, from the preset
# of that name): every test of the twin runs alone, and gcov's counts after it tell which lines it
# executed. The map is kept in build/mutants/coverage/<tree>.json with a fingerprint of the sources,
# and measured again when they change.

COVERED_TREES = ("native", "windows-x64")
FINGERPRINT_SKIPPED = ("build", ".git", "docs", "node_modules")


def sources_fingerprint(top, compiled):
    """What a tree's coverage map depends on: the sources its twin compiles (`compiled`, from Ninja's
    records), and every other file of the project that is no C or C++ source (build scripts, tests'
    data, resources)."""
    digest = hashlib.sha256()
    for folder, dirs, files in os.walk(top):
        dirs[:] = sorted(d for d in dirs if not (folder == top and d in FINGERPRINT_SKIPPED))
        for name in sorted(files):
            path = os.path.join(folder, name)
            relative = os.path.relpath(path, top)
            if name.endswith((".md", ".log")) or relative == os.path.join("scripts", "mutants.py"):
                continue
            if name.endswith((".cpp", ".h", ".c", ".hpp")) and relative not in compiled:
                continue
            digest.update(relative.encode() + b"\0")
            try:
                with open(path, "rb") as f:
                    digest.update(hashlib.sha256(f.read()).digest())
            except OSError:
                pass
    return digest.hexdigest()


def gcov_for(tree_folder):
    """The gcov of the compiler that built a tree (x86_64-w64-mingw32-gcov-posix for the mingw-w64 g++)."""
    compiler = ""
    try:
        with open(os.path.join(tree_folder, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith("CMAKE_CXX_COMPILER:"):
                    compiler = os.path.basename(line.split("=", 1)[1].strip())
    except OSError:
        pass
    candidate = compiler.replace("g++", "gcov") if "g++" in compiler else "gcov"
    return candidate if shutil.which(candidate) else "gcov"


def executed_lines(gcov, tree_folder, top):
    """{path relative to top: (executed lines, executable lines)} from the .gcda files in a tree."""
    data = []
    for folder, _, files in os.walk(tree_folder):
        data += [os.path.join(folder, f) for f in files if f.endswith(".gcda")]
    found = {}
    for start in range(0, len(data), 200):
        done = subprocess.run([gcov, "--json-format", "--stdout"] + data[start:start + 200], cwd=tree_folder,
                              capture_output=True, text=True)
        for line in done.stdout.splitlines():
            try:
                report = json.loads(line)
            except ValueError:
                continue
            cwd = report.get("current_working_directory", tree_folder)
            for file in report.get("files", []):
                path = os.path.normpath(os.path.join(cwd, file["file"]))
                if not path.startswith(top + os.sep):
                    continue
                executed, executable = found.setdefault(os.path.relpath(path, top), (set(), set()))
                for row in file.get("lines", []):
                    executable.add(row["line_number"])
                    if row["count"] > 0:
                        executed.add(row["line_number"])
    return found


def unfinished_case(log, start):
    """The GoogleTest case a program's output (the log from byte start on) began and did not end, or None."""
    running = None
    try:
        with open(log, "rb") as f:
            f.seek(start)
            for raw in f.read().decode("utf-8", "replace").splitlines():
                line = raw.strip()
                if line.startswith("[ RUN      ] "):
                    running = line[len("[ RUN      ] "):].strip()
                elif running and line.startswith(("[       OK ] ", "[  FAILED  ] ", "[  SKIPPED ] ")) and \
                        line[13:].split(" (")[0].strip() == running:
                    running = None
    except OSError:
        return None
    return running


class Coverage:
    """A tree's coverage map: its tests (in the real tree's names) with their times, and for each line
    of each source the tests that execute it."""

    def __init__(self, tree, tests, lines, executable):
        self.tree = tree
        self.tests = tests            # {name: {"seconds": s, "passed": bool}}
        self.lines = lines            # {path: {line: [names]}}
        self.executable = executable  # {path: set of lines}

    def executing(self, path, number):
        return list(self.lines.get(path, {}).get(number, []))

    def executing_file(self, path):
        names = set()
        for tests in self.lines.get(path, {}).values():
            names.update(tests)
        return sorted(names)

    def to_json(self, fingerprint):
        return {"fingerprint": fingerprint, "tests": self.tests,
                "lines": {p: {str(n): t for n, t in lines.items()} for p, lines in self.lines.items()},
                "executable": {p: sorted(lines) for p, lines in self.executable.items()}}

    @classmethod
    def from_json(cls, tree, data):
        return cls(tree, data["tests"], {p: {int(n): t for n, t in lines.items()} for p, lines in data["lines"].items()},
                   {p: set(lines) for p, lines in data["executable"].items()})


# ---- The run ------------------------------------------------------------------------------------------

STOPPED = 124   # the exit code of a command stopped at its time limit, as timeout(1) gives it
# The least time limit of a test program's run (a fault's tests); the runner's own tests set less.
LEAST_LIMIT = float(os.environ.get("KIV_MUTANTS_LEAST_LIMIT") or 60)


def stop_group(process):
    """Stops a command started in a session of its own, and everything it started."""
    try:
        os.killpg(process.pid, signal.SIGKILL)
    except OSError:
        pass
    process.wait()


class Runner:
    def __init__(self, top, table, out=sys.stdout):
        self.top = top
        self.table = table
        self.out = out
        self.folder = os.path.join(top, "build", "mutants")
        self.marker = os.path.join(self.folder, "planted.json")
        self.lock = os.path.join(self.folder, "run.pid")
        self.locked = None
        self.flaky = set()
        self.built_for = {}
        self.members = {}
        self.current = set()   # the trees built from the restored sources in this run
        self.where32 = None
        self.coverage = {}
        self.sessions = set()
        self.time_scale = "1"
        self.costs = {}
        self.listings = {}
        self.killers = {}   # {(tree, file): the tests that killed its faults, the latest first}

    def say(self, text):
        print(text, file=self.out, flush=True)

    # One run at a time in a checkout: a second would restore the first one's planted file as left by
    # an interrupted run, plant its own faults among the first one's, or list a planted line as the
    # source's. The lock, made only where there is none, names the run's process by its id and its
    # start (an id alone may be another process's by now); a lock whose process is gone is an
    # interrupted run's, and taken over.
    @staticmethod
    def process_start(pid):
        try:
            with open(f"/proc/{pid}/stat") as f:
                return f.read().rsplit(")", 1)[1].split()[19]
        except (OSError, IndexError):
            return None

    def take_lock(self):
        """None once the lock is this run's; otherwise the process id of the run that holds it."""
        mine = f"{os.getpid()} {self.process_start(os.getpid())}\n"
        for _ in range(2):
            try:
                fd = os.open(self.lock, os.O_CREAT | os.O_EXCL | os.O_WRONLY)
            except FileExistsError:
                try:
                    with open(self.lock) as f:
                        pid, start = f.read().split()[:2]
                except (OSError, ValueError):
                    pid, start = "", ""
                if pid.isdigit() and self.process_start(int(pid)) == start:
                    return int(pid)
                try:
                    os.remove(self.lock)
                except FileNotFoundError:
                    pass
                continue
            with os.fdopen(fd, "w") as f:
                f.write(mine)
            self.locked = mine
            return None
        return -1

    def release_lock(self):
        try:
            with open(self.lock) as f:
                if f.read() == self.locked:
                    os.remove(self.lock)
        except OSError:
            pass

    # The marker and the original: written before a file is planted, removed once it is restored.
    def restore_interrupted(self):
        if not os.path.exists(self.marker):
            return None
        path = self.restore()
        self.say(f"restored {path}, left planted by an interrupted run")
        return path

    def plant(self, path, new_text):
        os.makedirs(os.path.join(self.folder, "original"), exist_ok=True)
        original = os.path.join(self.folder, "original", path.replace("/", "__"))
        shutil.copyfile(os.path.join(self.top, path), original)
        with open(self.marker + ".new", "w") as f:
            json.dump({"path": path, "original": original}, f)
            f.flush()
            os.fsync(f.fileno())
        os.replace(self.marker + ".new", self.marker)
        with open(os.path.join(self.top, path), "w", newline="") as f:
            f.write(new_text)

    def restore(self):
        with open(self.marker) as f:
            planted = json.load(f)
        # A copy of the bytes, with a new modification time: Ninja then rebuilds what the fault built.
        shutil.copyfile(planted["original"], os.path.join(self.top, planted["path"]))
        os.remove(self.marker)
        return planted["path"]

    # Long steps say that they still run.
    def step(self, what, command, log, env=None, cwd=None, limit=None):
        """Runs a command, its output into the log, saying a line every 30 s while it runs; its exit
        code. A command still running after `limit` seconds is stopped with everything it started (a
        fault can make a loop endless, and not every program has a time limit of its own) and counts
        as failed; so is one left running when the run itself is stopped."""
        started = time.monotonic()
        done = threading.Event()

        def tick():
            while not done.wait(30):
                self.say(f"  ... {what}: {int(time.monotonic() - started)} s")
        ticker = threading.Thread(target=tick, daemon=True)
        ticker.start()
        try:
            with open(log, "a") as f:
                f.write(f"\n$ {' '.join(shlex.quote(c) for c in command)}\n")
                f.flush()
                process = subprocess.Popen(command, stdout=f, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                           cwd=cwd or self.top, env=env, start_new_session=True)
                try:
                    code = process.wait(timeout=limit)
                except subprocess.TimeoutExpired:
                    stop_group(process)
                    f.write(f"\n(stopped: still running after its limit of {int(limit)} s)\n")
                    self.say(f"  ... {what}: still running after its limit of {int(limit)} s; stopped")
                    code = STOPPED
                except BaseException:
                    stop_group(process)
                    raise
        finally:
            done.set()
        return code

    def tree_folder(self, tree):
        return os.path.join(self.top, "build", tree)

    def env(self, tree):
        # A fault needs only its first failing test: GoogleTest's programs and the project's Python
        # suites (KIV_FAIL_FAST) stop there.
        env = dict(os.environ, KIV_TREE=self.tree_folder(tree), KIV_FAIL_FAST="1", GTEST_FAIL_FAST="1")
        env.setdefault("KIV_TIME_SCALE", self.time_scale)
        return env

    def build_restored(self, tree, log):
        """Builds a tree from the restored sources once in a run, before what it compiles is read: Ninja
        records an object's sources and headers only as it builds it, so a tree last built before a
        file was added or included would not know it compiles the file."""
        if tree in self.current:
            return
        self.current.add(tree)
        if os.path.exists(os.path.join(self.tree_folder(tree), "build.ninja")):
            self.build(tree, log)
            self.members.pop(tree, None)
            self.members.pop((tree, "includers"), None)

    def compiled_by(self, tree):
        """The sources and headers a tree compiles, relative to the top (from Ninja's records)."""
        if tree in self.members:
            return self.members[tree]
        folder = self.tree_folder(tree)
        found = set()
        if os.path.exists(os.path.join(folder, "build.ninja")):
            deps = subprocess.run(["ninja", "-C", folder, "-t", "deps"], capture_output=True, text=True).stdout
            for line in deps.splitlines():
                if line.startswith("    "):
                    path = os.path.normpath(os.path.join(folder, line.strip()))
                    if path.startswith(self.top + os.sep):
                        found.add(os.path.relpath(path, self.top))
        self.members[tree] = found
        return found

    def includers(self, tree, header):
        """The sources whose objects in the tree include the header (from Ninja's records: each
        object's first dependency is its source)."""
        key = (tree, "includers")
        if key not in self.members:
            found = {}
            folder = self.tree_folder(tree)
            if os.path.exists(os.path.join(folder, "build.ninja")):
                deps = subprocess.run(["ninja", "-C", folder, "-t", "deps"], capture_output=True, text=True).stdout
                source = None
                for line in deps.splitlines():
                    if not line.startswith("    "):
                        source = None if line.strip() else source
                        continue
                    path = os.path.normpath(os.path.join(folder, line.strip()))
                    if not path.startswith(self.top + os.sep):
                        continue
                    relative = os.path.relpath(path, self.top)
                    if source is None:
                        source = relative
                    else:
                        found.setdefault(relative, set()).add(source)
            self.members[key] = found
        return sorted(self.members[key].get(header, ()))

    def compiled_by_target(self, tree):
        """{target: the sources and headers its own objects compile} (from Ninja's records)."""
        found = {}
        folder = self.tree_folder(tree)
        if not os.path.exists(os.path.join(folder, "build.ninja")):
            return found
        deps = subprocess.run(["ninja", "-C", folder, "-t", "deps"], capture_output=True, text=True).stdout
        target = None
        for line in deps.splitlines():
            if line.startswith("    "):
                path = os.path.normpath(os.path.join(folder, line.strip()))
                if target and path.startswith(self.top + os.sep):
                    found[target].add(os.path.relpath(path, self.top))
            elif line.strip():
                named = re.search(r"CMakeFiles/([^/]+)\.dir/", line)
                target = named.group(1) if named else None
                if target:
                    found.setdefault(target, set())
        return found

    def test_fingerprints(self, twin, names):
        """{test: what its coverage depends on}: the project's files that are no C or C++ source, the
        sources of every target that is no test's own program (the module, the stand-in host, the test
        support), and those of the test's own program. A test that is no program's case of its own
        depends on all the sources the twin compiles."""
        by_target = self.compiled_by_target(twin)
        program_of = {}
        for name in names:
            case = self.gtest_case(twin, name)
            program = os.path.splitext(os.path.basename(case[0][-1]))[0] if case and case[0] else None
            program_of[name] = program if program in by_target else None
        programs = {p for p in program_of.values() if p}
        shared = set()
        for target, files in by_target.items():
            if target not in programs:
                shared |= files
        every = set().union(*by_target.values()) if by_target else set()
        common = sources_fingerprint(self.top, shared)
        prints, own = {}, {}
        for name, program in program_of.items():
            if program not in own:
                digest = hashlib.sha256(common.encode())
                for path in sorted(by_target[program] - shared if program else every - shared):
                    digest.update(path.encode() + b"\0")
                    try:
                        with open(os.path.join(self.top, path), "rb") as f:
                            digest.update(hashlib.sha256(f.read()).digest())
                    except OSError:
                        pass
                own[program] = digest.hexdigest()
            prints[name] = own[program]
        return prints

    # ---- Wine: one session per Windows tree for the whole run, stopped at its end ----
    def wine(self, tree, log, stop=False):
        if tree == "native" or (stop and tree not in self.sessions) or (not stop and tree in self.sessions):
            return True
        script = os.path.join(SCRIPTS, "wine-env.sh")
        command = ["bash", "-c", f'. "{script}" && ' + ("kiv_wine_stop" if stop else "kiv_wine_start")]
        env = dict(self.env(tree), KIV_PRESET=tree)
        env.pop("KIV_WINE_ROOT", None)
        code = self.step(f"{'stopping' if stop else 'starting'} Wine for {tree}", command, log, env)
        if stop:
            self.sessions.discard(tree)
        elif code == 0:
            self.sessions.add(tree)
        return code == 0

    def stop_wine(self, log):
        for tree in sorted(self.sessions):
            self.wine(tree, log, stop=True)

    # ---- The coverage maps ----
    def coverage_of(self, tree, log):
        """The tree's coverage map, measured when the sources changed since the one kept; None when
        the tree has no coverage twin."""
        if tree in self.coverage:
            return self.coverage[tree]
        self.coverage[tree] = None
        twin = tree + "-coverage"
        folder = self.tree_folder(twin)
        if not os.path.exists(os.path.join(self.tree_folder(tree), "build.ninja")):
            return None
        if not os.path.exists(os.path.join(folder, "build.ninja")) and not self.has_preset(twin):
            return None
        fingerprint = sources_fingerprint(self.top, self.compiled_by(twin))
        kept = os.path.join(self.folder, "coverage", tree + ".json")
        before = None
        try:
            with open(kept) as f:
                data = json.load(f)
            before = Coverage.from_json(tree, data)
            if data.get("fingerprint") == fingerprint:
                self.coverage[tree] = before
                self.say(f"coverage of {tree}: as measured before ({len(data['tests'])} tests; the sources are unchanged)")
                return self.coverage[tree]
        except (OSError, ValueError, KeyError, TypeError, AttributeError):
            before = None
        measured = self.measure(tree, twin, log, before)
        if measured is not None:
            # Ninja's records as the twin was built now (a new include counts from now on).
            self.members.pop(twin, None)
            fingerprint = sources_fingerprint(self.top, self.compiled_by(twin))
            os.makedirs(os.path.dirname(kept), exist_ok=True)
            with open(kept + ".new", "w") as f:
                json.dump(measured.to_json(fingerprint), f)
            os.replace(kept + ".new", kept)
        self.coverage[tree] = measured
        return measured

    def has_preset(self, name):
        try:
            with open(os.path.join(self.top, "CMakePresets.json")) as f:
                return any(p.get("name") == name for p in json.load(f).get("configurePresets", []))
        except (OSError, ValueError):
            return False

    def listed_tests(self, folder, env):
        done = subprocess.run(["ctest", "--test-dir", folder, "--show-only=json-v1"], capture_output=True, text=True,
                              env=env, stdin=subprocess.DEVNULL)
        try:
            return json.loads(done.stdout).get("tests", [])
        except ValueError:
            return []

    def measure(self, tree, twin, log, before=None):
        """Measures the tests of the twin whose sources changed since the map kept (before), or every
        test; the others keep what was measured of them."""
        folder = self.tree_folder(twin)
        began = time.monotonic()
        self.say(f"coverage of {tree}: the sources changed since it was measured; measuring it on {twin}")
        if not os.path.exists(os.path.join(folder, "build.ninja")):
            if self.step(f"configuring {twin}", ["cmake", "--preset", twin], log) != 0:
                self.say(f"coverage of {tree}: {twin} cannot be configured (see {os.path.relpath(log, self.top)})")
                return None
        if self.step(f"building {twin}", ["cmake", "--build", folder], log) != 0:
            self.say(f"coverage of {tree}: {twin} does not build (see {os.path.relpath(log, self.top)})")
            return None
        if not self.wine(tree, log):
            return None
        env = dict(self.env(tree), KIV_TREE=folder)
        listed = [t["name"] for t in self.listed_tests(folder, env)]
        self.listings.pop(twin, None)
        prints = self.test_fingerprints(twin, listed)
        gcov = gcov_for(folder)
        measured_tests, lines, executable = {}, {}, {}
        kept = []
        if before is not None:
            # What was measured of a test whose sources are as they were stands.
            kept = [n for n in listed if n in before.tests and before.tests[n].get("fingerprint") == prints[n]]
            for name in kept:
                measured_tests[name] = before.tests[name]
            keep = set(kept)
            for path, numbers in before.lines.items():
                for number, names in numbers.items():
                    still = [n for n in names if n in keep]
                    if still:
                        lines.setdefault(path, {})[number] = still
            for path, can in before.executable.items():
                executable[path] = set(can)
        tests = [n for n in listed if n not in set(kept)]
        if kept:
            self.say(f"coverage of {tree}: {len(kept)} tests as measured before (their sources are unchanged), "
                     f"{len(tests)} to measure")
        last_said = time.monotonic()
        fresh = set()
        for index, name in enumerate(tests, start=1):
            for root, _, files in os.walk(folder):
                for file in files:
                    if file.endswith(".gcda"):
                        os.remove(os.path.join(root, file))
            started = time.monotonic()
            code = subprocess.call(["ctest", "--test-dir", folder, "-R", "^" + re.escape(name) + "$"],
                                   stdout=open(log, "a"), stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                   env=env)
            measured_tests[name] = {"seconds": round(time.monotonic() - started, 2), "passed": code == 0,
                                    "fingerprint": prints[name]}
            for path, (ran, can) in executed_lines(gcov, folder, self.top).items():
                if path not in fresh:
                    # A file's lines as this build compiles them (a changed file's old lines go).
                    executable[path] = set()
                    fresh.add(path)
                executable[path].update(can)
                for number in ran:
                    lines.setdefault(path, {}).setdefault(number, []).append(name)
            if time.monotonic() - last_said >= 30:
                self.say(f"  ... coverage of {tree}: {index} of {len(tests)} tests ({int(time.monotonic() - began)} s)")
                last_said = time.monotonic()
        failing = [n for n, t in measured_tests.items() if not t["passed"]]
        self.say(f"coverage of {tree}: {len(tests)} tests measured in {time.monotonic() - began:.0f} s"
                 + (f"; failing on {twin}: {', '.join(failing)}" if failing else ""))
        return Coverage(tree, measured_tests, lines, executable)

    # ---- What a fault runs ----
    def cost(self, tree, name):
        """How long a test takes in the tree itself, from ctest's own record of earlier runs, or else
        from the coverage twin."""
        if tree not in self.costs:
            self.costs[tree] = {}
            try:
                with open(os.path.join(self.tree_folder(tree), "Testing", "Temporary", "CTestCostData.txt")) as f:
                    for line in f:
                        words = line.split()
                        if len(words) == 3:
                            self.costs[tree][words[0]] = float(words[2])
            except (OSError, ValueError):
                pass
        if name in self.costs[tree]:
            return self.costs[tree][name]
        cov = self.coverage.get(tree)
        return cov.tests.get(name, {}).get("seconds", 60) if cov else 60

    def table_steps(self, path):
        key = max((k for k in self.table if path.startswith(k)), key=len)
        return [list(s) for s in self.table[key]]

    def steps_for(self, path, number, text, log):
        """What the fault runs, in order: [(tree, how, tests or a ctest pattern)], each tree's tests by
        coverage where it is measured and by the table where not; or a reason to run nothing."""
        if not path.endswith((".cpp", ".h", ".c", ".hpp")):
            # Scripts: no coverage is measured of them.
            return [(tree, "table", pattern) for tree, pattern in self.table_steps(path)], None
        only32, never32 = i386_only_lines(text)
        table = self.table_steps(path)
        steps = []
        unexecuted = []     # the trees that compile the line and measured that none of their tests runs it
        measured_all = True
        trees = []
        for tree, _ in table:
            if tree not in trees:
                trees.append(tree)
        for tree in trees + (["windows-x64"] if "windows-x86" in trees else []):
            self.build_restored(tree, log)
        for tree in trees:
            compiles = path in self.compiled_by(tree)
            if tree == "windows-x86":
                # The 32-bit tree for what only the deliverable compiles.
                if number in never32 or not compiles:
                    continue
                if number not in only32 and path in self.compiled_by("windows-x64"):
                    continue
                steps += [(tree, "table", pattern) for t, pattern in table if t == tree]
                measured_all = False
                continue
            if not compiles or number in only32:
                continue
            cov = self.coverage_of(tree, log) if tree in COVERED_TREES else None
            if cov is None:
                steps += [(tree, "table", pattern) for t, pattern in table if t == tree]
                measured_all = False
                continue
            if number in cov.executable.get(path, ()):
                tests = cov.executing(path, number)
                how = "executing the line"
                if not tests:
                    unexecuted.append(tree)
                    continue
            else:
                # Data and declarations have no count of their own: the tests that run the file's code,
                # and a header's, the code of every file that includes it (a constant or a type of it
                # is compiled into their code).
                tests = set(cov.executing_file(path))
                how = "running the file's code"
                if path.endswith((".h", ".hpp")):
                    for source in self.includers(tree + "-coverage", path):
                        tests.update(cov.executing_file(source))
                    how = "running the code of the files that include it"
                tests = sorted(tests)
                if not tests:
                    steps += [(tree, "table", pattern) for t, pattern in table if t == tree]
                    measured_all = False
                    continue
            tests = sorted(tests, key=lambda name: (self.cost(tree, name), name))
            steps.append((tree, how, tests))
        if not steps:
            if unexecuted and measured_all:
                return [], "no test " + " or ".join(f"of the {t} tree" for t in unexecuted) + " executes it"
            return [], "no test in the table covers it"
        return steps, None

    def listing(self, tree):
        """The tree's tests as ctest lists them, by name."""
        if tree not in self.listings:
            self.listings[tree] = {t["name"]: t for t in self.listed_tests(self.tree_folder(tree), self.env(tree))}
        return self.listings[tree]

    def targets(self, tree, tests):
        """The build targets a tree's tests need (their programs); None for the whole tree."""
        listed = self.listing(tree)
        targets = set()
        for name in tests:
            command = listed.get(name, {}).get("command", [])
            programs = [os.path.basename(word) for word in command
                        if os.path.isabs(word) and word.startswith(self.tree_folder(tree) + os.sep) and os.path.isfile(word)]
            if not programs:
                return None
            targets.add(re.sub(r"\.exe$", "", programs[0]))
        return sorted(targets)

    def gtest_case(self, tree, name):
        """A GoogleTest case's program (its command before the filter), its own filter, working folder
        and environment; None for a test that is no such case."""
        test = self.listing(tree).get(name)
        if not test:
            return None
        command = test.get("command", [])
        filters = [i for i, word in enumerate(command) if word.startswith("--gtest_filter=")]
        if len(filters) != 1:
            return None
        properties = {p["name"]: p["value"] for p in test.get("properties", [])}
        environment = properties.get("ENVIRONMENT", [])
        if isinstance(environment, str):
            environment = [environment]
        return (tuple(command[:filters[0]]), command[filters[0]][len("--gtest_filter="):],
                properties.get("WORKING_DIRECTORY") or self.tree_folder(tree), tuple(environment))

    def run_tests(self, tree, tests, log):
        """Runs a tree's tests in their order until one fails, the GoogleTest cases of one program
        together in one process (one Wine start, not one a case), which stops at its first failure.
        Returns (the failing test's name or None, how many tests ran)."""
        groups = []          # [(program key or None, [names])], in the order of their first test
        by_program = {}
        for name in tests:
            case = self.gtest_case(tree, name)
            key = case[0] + (case[2],) + case[3] if case else None
            if key is None:
                groups.append((None, [name]))
            elif key in by_program:
                by_program[key].append(name)
            else:
                by_program[key] = [name]
                groups.append((key, by_program[key]))
        ran = 0
        for key, names in groups:
            if key is None:
                ran += 1
                if not self.run_one(tree, names[0], log):
                    return names[0], ran
                continue
            failed = self.run_program(tree, names, log)
            ran += len(names)
            if failed:
                return failed, ran
        return None, ran

    def run_program(self, tree, names, log):
        """Runs GoogleTest cases of one program in one process; the first failing one's name, or None."""
        program, _, folder, environment = self.gtest_case(tree, names[0])
        filters = {self.gtest_case(tree, name)[1]: name for name in names}
        report = "kiv-mutants-cases.xml"
        path = os.path.join(folder, report)
        if os.path.exists(path):
            os.remove(path)
        env = self.env(tree)
        # A fault that makes a case hang holds it only until the case's time limit (the test
        # programs' own, KIV_CASE_TIME_LIMIT): here ten times the longest of these cases' recorded
        # times and at least a minute, stretched as the tests' waits are, where the program's default
        # is four minutes. A program without a limit of its own (the native tests') is stopped once
        # it has had that limit beyond twice its cases' recorded times and a minute to start.
        costs = [self.cost(tree, name) for name in names]
        try:
            scale = max(float(self.time_scale), 1.0)
        except ValueError:
            scale = 1.0
        case_limit = int(max(LEAST_LIMIT, 10 * max(costs)) * scale)
        env["KIV_CASE_TIME_LIMIT"] = str(case_limit)
        program_limit = case_limit + (2 * sum(costs) + LEAST_LIMIT) * scale
        for pair in environment:
            variable, _, value = pair.partition("=")
            env[variable] = value
        command = list(program) + ["--gtest_filter=" + ":".join(filters), "--gtest_fail_fast",
                                   "--gtest_output=xml:" + report]
        what = f"{tree} {os.path.basename(program[-1])}, {len(names)} case(s)"
        said_from = os.path.getsize(log) if os.path.exists(log) else 0
        code = self.step(what, command, log, env, cwd=folder, limit=program_limit)
        if code == 0:
            return None
        try:
            for case in ET.parse(path).getroot().iter("testcase"):
                if case.find("failure") is not None:
                    full = case.get("classname") + "." + case.get("name")
                    if full in filters:
                        return filters[full]
        except (OSError, ET.ParseError):
            pass
        # The program ended without its report (it crashed, or a case ran past its time limit): the
        # case it had begun and not ended, as its own lines say ("[ RUN      ] name" and no end).
        running = unfinished_case(log, said_from)
        if running in filters:
            return filters[running]
        # It said none: the cases one at a time, to name it.
        for name in names:
            if not self.run_one(tree, name, log):
                return name
        return names[0]

    def build(self, tree, log, targets=None):
        command = ["cmake", "--build", self.tree_folder(tree)]
        if targets:
            command += ["--target"] + targets
        return self.step(f"building {tree}" + (f" ({' '.join(targets)})" if targets else ""), command, log) == 0

    def run_one(self, tree, name, log):
        """Runs one test of a tree alone; True when it passed."""
        # ctest's own limit for a test that sets none (the native tests'), as a case's above.
        try:
            scale = max(float(self.time_scale), 1.0)
        except ValueError:
            scale = 1.0
        limit = int(max(LEAST_LIMIT, 10 * self.cost(tree, name)) * scale)
        command = ["ctest", "--test-dir", self.tree_folder(tree), "-R", "^" + re.escape(name) + "$", "--no-tests=error",
                   "--output-on-failure", "--timeout", str(limit)]
        return self.step(f"{tree} test {name}", command, log, self.env(tree), limit=2 * limit + LEAST_LIMIT * scale) == 0

    def run_pattern(self, tree, pattern, log, single=None):
        """Runs a table step's tests through scripts/ctest-tree.sh; returns (passed, the failing test's name or None)."""
        env = self.env(tree)
        command = [os.path.join(SCRIPTS, "ctest-tree.sh"), tree, "-R", pattern, "--no-tests=error"]
        left_out = sorted(name for t, name in self.flaky if t == tree)
        if single is None:
            command.append("--stop-on-failure")
        if tree == "windows-x86":
            env["KIV_WHOLE_PROGRAMS"] = "1"
            if single is not None:
                env["GTEST_FILTER"] = single
            elif left_out:
                env["GTEST_FILTER"] = "-" + ":".join(left_out)
            if self.where32 is None:
                self.where32 = subprocess.run([os.path.join(SCRIPTS, "32bit-machine.sh")], capture_output=True,
                                              text=True).stdout.split(" ")[0]
            if self.where32 != "native":
                env["KIV_GUEST_ENV"] = "GTEST_FILTER GTEST_FAIL_FAST KIV_TREE KIV_TIME_SCALE"
                command = [os.path.join(SCRIPTS, "emulated-machine.sh")] + command
        elif single is not None:
            command[3] = "^" + re.escape(single) + "$"
        elif left_out:
            command += ["-E", "^(" + "|".join(re.escape(name) for name in left_out) + ")$"]
        if tree in self.sessions:
            # ctest-tree.sh starts and stops a session of its own.
            self.wine(tree, log, stop=True)
        code = self.step(f"{tree} tests {pattern if single is None else single}", command, log, env)
        if code == 0:
            return True, None
        failed = None
        try:
            for case in ET.parse(os.path.join(self.tree_folder(tree), "results.xml")).getroot().iter("testcase"):
                if case.get("status") == "fail":
                    failed = case.get("name")
                    break
        except (OSError, ET.ParseError):
            pass
        return False, failed

    def run_fault(self, fault, log):
        """Plants one fault and finds its outcome: ("killed", (tree, test, how)), ("survived", why) or
        ("dropped", why). A kill is confirmed on the restored tree at the end of the run (confirm)."""
        path, number, new_line = fault["path"], fault["line"], fault["after"]
        with open(os.path.join(self.top, path), newline="") as f:
            text = f.read()
        lines = text.split("\n")
        steps, none = self.steps_for(path, number, text, log)
        if not steps:
            return "survived", none
        lines[number - 1] = new_line
        built = set()
        caught = None
        self.plant(path, "\n".join(lines))
        try:
            for tree, how, tests in steps:
                if how == "table":
                    # Scripts too: a tree's build may run one (the download is made by a script).
                    if tree not in built:
                        built.add(tree)
                        if not self.build(tree, log):
                            return "dropped", f"does not compile ({tree})"
                    passed, failed = self.run_pattern(tree, tests, log)
                    if not passed:
                        caught = (tree, failed or f"the {tree} run of {tests}", f"the table's step {tests}", failed, tests)
                        break
                    continue
                tests = [t for t in tests if (tree, t) not in self.flaky]
                if not tests:
                    continue
                built.add(tree)
                if not self.wine(tree, log):
                    return "survived", f"Wine could not start for {tree}"
                if not self.build(tree, log, self.targets(tree, tests)):
                    return "dropped", f"does not compile ({tree})"
                # The tests that killed faults of this file before go first: a fault beside theirs is
                # the likeliest to be theirs too.
                before = [t for t in self.killers.get((tree, path), []) if t in tests]
                ordered = before + [t for t in tests if t not in before]
                failed, ran = self.run_tests(tree, ordered, log)
                if failed:
                    self.killers[(tree, path)] = [failed] + [t for t in before if t != failed]
                    caught = (tree, failed, f"{tree}, {ran} of the {len(tests)} tests {how} run", failed, None)
                    break
        finally:
            self.restore()
            for tree in built:
                self.built_for[tree] = True
        if caught is None:
            return "survived", None
        return "killed", caught

    def confirm(self, results, log):
        """Each test that killed a fault runs once more, alone, on the trees built from the restored
        sources: a kill counts only if it passes there. Faults killed by one that fails there too are
        counted as survived, and the test is named flaky."""
        killers = {}
        for result in results:
            if result[1] == "killed":
                tree, name, how, single, pattern = result[2]
                killers.setdefault((tree, name, single or "", pattern or ""), []).append(result)
        if not killers:
            return
        self.say(f"mutants: confirming {len(killers)} test(s) that killed faults, each once more on the restored sources")
        self.rebuild_touched(log)
        for (tree, name, single, pattern), killed in sorted(killers.items()):
            if pattern:
                # A table's step: the failing test alone, or the step again when no test was named.
                again, _ = self.run_pattern(tree, pattern, log, single=single or None)
            else:
                self.wine(tree, log)
                again = self.run_one(tree, single, log)
            if not again:
                self.flaky.add((tree, name))
                for result in killed:
                    result[1] = "flaky"
                self.say(f"  {name} ({tree}) fails on the restored sources too: its {len(killed)} kill(s) do not count")

    def rebuild_touched(self, log):
        for tree in sorted(self.built_for):
            self.build(tree, log)
        self.built_for = {}


def changed_lines(top, base):
    """{path: set of line numbers} of the lines added or changed since base, in the working tree."""
    diff = subprocess.run(["git", "-C", top, "diff", "--unified=0", "--no-color", "--no-ext-diff", base, "--"],
                          capture_output=True, text=True, check=True).stdout
    found = {}
    path = None
    for line in diff.splitlines():
        if line.startswith("+++ "):
            path = None if line[4:] == "/dev/null" else line[6:]
        elif line.startswith("@@") and path:
            m = re.search(r"\+(\d+)(?:,(\d+))?", line)
            start, count = int(m.group(1)), int(m.group(2) or 1)
            found.setdefault(path, set()).update(range(start, start + count))
    # Files git does not track yet are added whole.
    untracked = subprocess.run(["git", "-C", top, "ls-files", "--others", "--exclude-standard"],
                               capture_output=True, text=True, check=True).stdout.split("\n")
    for path in filter(None, untracked):
        with open(os.path.join(top, path), "rb") as f:
            count = f.read().count(b"\n") + 1
        found.setdefault(path, set()).update(range(1, count + 1))
    return found


def files_under(top, names):
    found = []
    for name in names:
        full = os.path.join(top, name)
        if os.path.isdir(full):
            for folder, dirs, files in os.walk(full):
                dirs.sort()
                for file in sorted(files):
                    found.append(os.path.relpath(os.path.join(folder, file), top))
        elif os.path.exists(full):
            found.append(os.path.relpath(full, top))
        else:
            raise SystemExit(f"mutants: no such file or folder: {name}")
    return found


def choose_faults(top, table, wanted, rng, every=1):
    """wanted: {path: set of line numbers or None for every line}. One fault per line, by rng; with
    every=N, one line of each N of a file's lines that take a fault, in their order."""
    faults = []
    for path in sorted(wanted):
        if not any(path.startswith(k) for k in table):
            continue
        full = os.path.join(top, path)
        language = language_of(full)
        if language is None or not os.path.isfile(full):
            continue
        with open(full, newline="") as f:
            text = f.read()
        lines = text.split("\n")
        found = [(number, candidates) for number, candidates in sorted(faults_of_text(language, text).items())
                 if wanted[path] is None or number in wanted[path]]
        for start in range(0, len(found), every):
            number, candidates = rng.choice(found[start:start + every])
            operator, after = rng.choice(candidates)
            faults.append({"path": path, "line": number, "operator": operator,
                           "before": lines[number - 1], "after": after})
    return faults


def code(text):
    text = text.strip() or "(the line removed)"
    return "`` " + text.replace("|", "\\|") + " ``"


def main(argv=None):
    parser = argparse.ArgumentParser(description="Plants faults one at a time and reports those no test notices.")
    parser.add_argument("--base", default="")
    parser.add_argument("--files", nargs="*", default=[])
    parser.add_argument("--sample", default="")
    parser.add_argument("--every", default="", help="one fault for each N lines that take one (the sweep's density)")
    parser.add_argument("--seed", default="")
    parser.add_argument("--after", default="", help="PATH:LINE: only the faults after that line (to go on with a stopped run)")
    parser.add_argument("--list", action="store_true", help="prints the faults it would plant, and plants none")
    parser.add_argument("--top", default=os.path.dirname(SCRIPTS))
    parser.add_argument("--table", default="")
    args = parser.parse_args(argv)
    top = os.path.abspath(args.top)
    table = TABLE
    if args.table:
        with open(args.table) as f:
            table = json.load(f)
    files = [f for word in args.files for f in word.split()]
    runner = Runner(top, table)
    os.makedirs(runner.folder, exist_ok=True)
    other = runner.take_lock()
    if other is not None:
        runner.say(f"mutants: another run (process {other}) is planting faults in this checkout "
                   f"(its lock: build/mutants/run.pid); nothing done")
        return 1
    try:
        return run(runner, args, top, table, files)
    finally:
        runner.release_lock()


def run(runner, args, top, table, files):
    seed = int(args.seed) if args.seed else random.SystemRandom().randrange(1, 1_000_000)
    rng = random.Random(seed)
    runner.restore_interrupted()
    runner.time_scale = os.environ.get("KIV_TIME_SCALE") or subprocess.run(
        [os.path.join(SCRIPTS, "time-scale.sh")], capture_output=True, text=True).stdout.strip() or "1"

    if files:
        wanted = {path: None for path in files_under(top, files)}
        what = "every line of " + " ".join(files)
    else:
        base = args.base or "HEAD~1"
        wanted = changed_lines(top, base)
        what = f"the lines changed since {base}"
    every = int(args.every) if args.every else 1
    faults = choose_faults(top, table, wanted, rng, every)
    possible = len(choose_faults(top, table, wanted, random.Random(0)))
    if args.sample not in ("", None):
        faults = sorted(rng.sample(faults, min(int(args.sample), len(faults))), key=lambda f: (f["path"], f["line"]))
    if every > 1:
        what += f", one line of every {every}"
    if args.after:
        path, _, line = args.after.rpartition(":")
        if not path or not line.isdigit():
            runner.say(f"mutants: --after takes PATH:LINE, not {args.after}")
            return 2
        faults = [f for f in faults if (f["path"], f["line"]) > (path, int(line))]
        what += f", after {args.after}"
    runner.say(f"mutants: {len(faults)} faults in {what} (of {possible} lines with a fault to plant), seed {seed}")

    ledger = read_ledger(top)
    for entry, why in stale_entries(top, ledger):
        runner.say(f"mutants: stale ledger entry (docs/mutants.md line {entry['row']}): {entry['path']}: "
                   f"{entry['before']} -> {entry['after'] or '(the line removed)'}: {why}")
    equivalent = {ledger_key(e["path"], e["before"], e["after"]): e for e in ledger}

    if args.list:
        for fault in faults:
            known = equivalent.get(ledger_key(fault["path"], fault["before"], fault["after"]))
            runner.say(f"{fault['path']}:{fault['line']} {fault['operator']}" + (" (equivalent, in the ledger)" if known else "")
                       + f"\n  {fault['before'].strip()}\n  {fault['after'].strip() or '(the line removed)'}")
        return 0

    return plant_all(runner, faults, equivalent, what, seed, possible)


def plant_all(runner, faults, equivalent, what, seed, possible):
    log = os.path.join(runner.folder, "run.log")
    open(log, "w").close()
    started = time.monotonic()
    results = []
    # Stopped by a signal, the run still restores the planted file and reports what it found.
    for number in (signal.SIGTERM, signal.SIGHUP):
        signal.signal(number, lambda *_: sys.exit(1))
    finished = False
    try:
        for index, fault in enumerate(faults, start=1):
            began = time.monotonic()
            known = equivalent.get(ledger_key(fault["path"], fault["before"], fault["after"]))
            if known:
                outcome, detail = "equivalent", known["why"]
            else:
                outcome, detail = runner.run_fault(fault, log)
            seconds = time.monotonic() - began
            results.append([fault, outcome, detail, seconds])
            runner.say(f"[{index}/{len(faults)}] {fault['path']}:{fault['line']} {fault['operator']}: "
                       f"{said(outcome, detail)} ({seconds:.0f} s)")
            # The report so far, kept up to date for a long run (its kills not yet confirmed).
            write_report(runner, what, seed, possible, results, time.monotonic() - started, False, quiet=True)
        finished = True
    finally:
        if os.path.exists(runner.marker):
            runner.restore()
        try:
            runner.confirm(results, log)
            # The trees as the sources are, so that a test run without a build does not test the last fault.
            runner.rebuild_touched(log)
        finally:
            runner.stop_wine(log)
            write_report(runner, what, seed, possible, results, time.monotonic() - started, finished)
    return 0


def said(outcome, detail, markdown=False):
    quote = (lambda s: f"`{s}`") if markdown else (lambda s: s)
    if outcome == "killed":
        tree, name, how, _, _ = detail
        return f"killed by {quote(name)} ({how})"
    if outcome == "flaky":
        tree, name, how, _, _ = detail
        return f"survived; {quote(name)} failed on the restored sources too (flaky)"
    if outcome == "equivalent":
        return f"equivalent, in the ledger: {detail}"
    if outcome == "dropped":
        return f"dropped: {detail}"
    return "survived" + (f" ({detail})" if detail else "")


def folder_of(path):
    return path.split("/")[0] + "/" if "/" in path else path


def median(values):
    values = sorted(values)
    if not values:
        return 0
    middle = len(values) // 2
    return values[middle] if len(values) % 2 else (values[middle - 1] + values[middle]) / 2


def write_report(runner, what, seed, possible, results, total, finished, quiet=False):
    kinds = ("killed", "survived", "flaky", "equivalent", "dropped")
    counts = {k: sum(1 for r in results if r[1] == k) for k in kinds}
    planted = len(results) - counts["dropped"] - counts["equivalent"]
    lines = [
        "# Planted faults",
        "",
        f"{len(results)} faults in {what}, of {possible} lines with a fault to plant; seed {seed} "
        f"(`--seed {seed}` plants the same ones again).",
        "",
        "| File:line | Fault | Before | After | Outcome | Seconds |",
        "|---|---|---|---|---|---|",
    ]
    for fault, outcome, detail, seconds in results:
        operator = fault["operator"].replace("|", "\\|")
        lines.append(f"| {fault['path']}:{fault['line']} | {operator} | {code(fault['before'])} | "
                     f"{code(fault['after'])} | {said(outcome, detail, True).replace('|', '/')} | {seconds:.0f} |")
    if not finished:
        lines += ["", f"The run has gone {len(results)} faults so far; its kills are confirmed when it ends."
                  if quiet else f"The run was stopped after {len(results)} faults."]
    ran = [r[3] for r in results if r[1] not in ("equivalent",)]
    lines += [
        "",
        f"Planted and built: {planted}. Killed: {counts['killed']}. Survived: {counts['survived'] + counts['flaky']}"
        f" (of them with a flaky test: {counts['flaky']}). Equivalent, in the ledger: {counts['equivalent']}."
        f" Did not compile, dropped: {counts['dropped']}.",
        "",
        f"Time: {total:.0f} s; per fault {median(ran):.0f} s (median), {(sum(ran) / len(ran) if ran else 0):.0f} s (mean).",
        "",
        "| Folder | Faults | Killed | Equivalent (ledger) | Survived | Dropped | Median s |",
        "|---|---|---|---|---|---|---|",
    ]
    for folder in sorted({folder_of(r[0]["path"]) for r in results}):
        mine = [r for r in results if folder_of(r[0]["path"]) == folder]
        c = {k: sum(1 for r in mine if r[1] == k) for k in kinds}
        lines.append(f"| {folder} | {len(mine)} | {c['killed']} | {c['equivalent']} | {c['survived'] + c['flaky']} | "
                     f"{c['dropped']} | {median([r[3] for r in mine if r[1] != 'equivalent']):.0f} |")
    if runner.flaky:
        lines += ["", "Failed on the restored sources too (flaky): "
                  + ", ".join(f"`{name}` ({tree})" for tree, name in sorted(runner.flaky)) + "."]
    report = os.path.join(runner.folder, "report.md")
    with open(report + ".new", "w") as f:
        f.write("\n".join(lines) + "\n")
    os.replace(report + ".new", report)
    if quiet:
        return
    runner.say(f"mutants: killed {counts['killed']}, survived {counts['survived'] + counts['flaky']}"
               f" (flaky {counts['flaky']}), equivalent {counts['equivalent']}, dropped {counts['dropped']};"
               f" {total:.0f} s, {median(ran):.0f} s per fault (median); report: {os.path.relpath(report, runner.top)}")


if __name__ == "__main__":
    sys.exit(main())
