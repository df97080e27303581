#!/usr/bin/env python3
"""Plants faults one at a time in the lines a change touches and reports which ones no test notices.

    scripts/mutants.py [--base COMMIT] [--files PATH...] [--sample N] [--seed S]

Which lines: those changed since --base (default HEAD~1; the working tree against that commit), or
every line of --files (files or folders), in the module's sources and in scripts/ (the folders of
TABLE below). Each line gets at most one fault, picked from the operators that apply to it by the
seed; --sample N keeps N of them, picked by the same seed. The report states the seed, so a run can
be repeated with --seed.

For each fault: the file is planted; the trees that compile the line are built (a fault that does not
compile is dropped, and said so); the tests that cover its folder run, the narrow ones first and the
broad suites last, until one fails; the file is restored. A failing test kills the fault only if it
passes again on the restored tree; otherwise it is named flaky, the fault counts as survived, and
the test is left out of the rest of the run. Before a file is planted, its original goes to
build/mutants/original and a marker to build/mutants/planted.json: a run that was interrupted for
good (killed, the machine stopped) is restored by the next run before anything else.

Says a line as each fault ends and while a step runs long, and writes build/mutants/report.md. Exits 0
whatever it finds: it is a report, not a gate (a fault of its own, such as a missing tree, is not 0).

--top and --table serve its own tests: another project folder (with build/<tree> folders built by
CMake and Ninja) and a JSON table in TABLE's form.
"""
import argparse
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

# Which tests cover which files: the longest matching path prefix wins. Each step is a tree and a
# ctest name pattern; the steps run in order, the narrow ones first and the broad suites last. In the
# 32-bit tree the programs run whole (one process each, as in the emulated machine), so its patterns
# name programs. A tree's steps run only for a line that tree compiles (for scripts, always); the
# 32-bit tree's only for what the 64-bit tree does not compile (the deliverable's own code).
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


def cpp_integer(line, masked, context):
    for m in INTEGER.finditer(masked):
        if masked[m.end():m.end() + 1] in (".", "e", "E"):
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


# ---- The run ------------------------------------------------------------------------------------------

class Runner:
    def __init__(self, top, table, out=sys.stdout):
        self.top = top
        self.table = table
        self.out = out
        self.folder = os.path.join(top, "build", "mutants")
        self.marker = os.path.join(self.folder, "planted.json")
        self.flaky = set()
        self.built_for = {}
        self.members = {}
        self.where32 = None

    def say(self, text):
        print(text, file=self.out, flush=True)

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
    def step(self, what, command, log, env=None):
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
                code = subprocess.call(command, stdout=f, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL,
                                       cwd=self.top, env=env)
        finally:
            done.set()
        return code

    def tree_folder(self, tree):
        return os.path.join(self.top, "build", tree)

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

    def steps_for(self, path, number, text):
        key = max((k for k in self.table if path.startswith(k)), key=len)
        steps = self.table[key]
        if key.startswith("scripts/") or path.startswith("scripts/"):
            return list(steps)
        only32, never32 = i386_only_lines(text)
        chosen = []
        for tree, pattern in steps:
            compiles = path in self.compiled_by(tree)
            if tree == "windows-x86":
                # The 32-bit tree for what only the deliverable compiles.
                if number in never32 or not compiles:
                    continue
                if number not in only32 and path in self.compiled_by("windows-x64"):
                    continue
            elif not compiles or number in only32:
                continue
            chosen.append([tree, pattern])
        return chosen

    def run_tests(self, tree, pattern, log, single=None):
        """Runs a step's tests; returns (passed, the failing test's name or None)."""
        env = dict(os.environ, KIV_TREE=self.tree_folder(tree))
        env.setdefault("KIV_TIME_SCALE", self.time_scale)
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
                env["KIV_GUEST_ENV"] = "GTEST_FILTER KIV_TREE KIV_TIME_SCALE"
                command = [os.path.join(SCRIPTS, "emulated-machine.sh")] + command
        elif single is not None:
            command[3] = "^" + re.escape(single) + "$"
        elif left_out:
            command += ["-E", "^(" + "|".join(re.escape(name) for name in left_out) + ")$"]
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

    def build(self, tree, log):
        return self.step(f"building {tree}", ["cmake", "--build", self.tree_folder(tree)], log) == 0

    def run_fault(self, fault, log):
        """Plants one fault and finds its outcome: ("killed", test), ("survived", why) or ("dropped", why)."""
        path, number, new_line = fault["path"], fault["line"], fault["after"]
        with open(os.path.join(self.top, path), newline="") as f:
            text = f.read()
        lines = text.split("\n")
        steps = self.steps_for(path, number, text)
        if not steps:
            return "survived", "no test in the table covers it"
        lines[number - 1] = new_line
        built = set()
        caught = None
        self.plant(path, "\n".join(lines))
        try:
            for tree, pattern in steps:
                # Scripts too: a tree's build may run one (the download is made by a script).
                if tree not in built:
                    built.add(tree)
                    if not self.build(tree, log):
                        return "dropped", f"does not compile ({tree})"
                passed, failed = self.run_tests(tree, pattern, log)
                if not passed:
                    caught = (tree, pattern, failed)
                    break
        finally:
            self.restore()
            for tree in built:
                self.built_for[tree] = True
        if caught is None:
            return "survived", None
        tree, pattern, failed = caught
        # The kill counts only if the test passes on the restored tree.
        self.build(tree, log)
        again, _ = self.run_tests(tree, pattern, log, single=failed)
        name = failed or f"the {tree} run of {pattern}"
        if again:
            return "killed", name
        if failed:
            self.flaky.add((tree, failed))
        return "flaky", name

    def rebuild_touched(self, log):
        for tree in sorted(self.built_for):
            self.build(tree, log)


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


def choose_faults(top, table, wanted, rng):
    """wanted: {path: set of line numbers or None for every line}. One fault per line, by rng."""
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
        for number, candidates in sorted(faults_of_text(language, text).items()):
            if wanted[path] is not None and number not in wanted[path]:
                continue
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
    parser.add_argument("--seed", default="")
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
    seed = int(args.seed) if args.seed else random.SystemRandom().randrange(1, 1_000_000)
    rng = random.Random(seed)

    runner = Runner(top, table)
    os.makedirs(runner.folder, exist_ok=True)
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
    faults = choose_faults(top, table, wanted, rng)
    possible = len(faults)
    if args.sample not in ("", None):
        faults = sorted(rng.sample(faults, min(int(args.sample), len(faults))), key=lambda f: (f["path"], f["line"]))
    runner.say(f"mutants: {len(faults)} faults in {what} (of {possible} lines with a fault to plant), seed {seed}")
    if args.list:
        for fault in faults:
            runner.say(f"{fault['path']}:{fault['line']} {fault['operator']}\n  {fault['before'].strip()}\n"
                       f"  {fault['after'].strip() or '(the line removed)'}")
        return 0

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
            outcome, detail = runner.run_fault(fault, log)
            seconds = time.monotonic() - began
            results.append((fault, outcome, detail, seconds))
            said = {"killed": f"killed by {detail}", "survived": "survived" + (f" ({detail})" if detail else ""),
                    "dropped": f"dropped: {detail}", "flaky": f"survived; {detail} failed without the fault too (flaky)"}
            runner.say(f"[{index}/{len(faults)}] {fault['path']}:{fault['line']} {fault['operator']}: "
                       f"{said[outcome]} ({seconds:.0f} s)")
        finished = True
    finally:
        if os.path.exists(runner.marker):
            runner.restore()
        write_report(runner, what, seed, possible, results, time.monotonic() - started, finished)
    # The trees as the sources are, so that a test run without a build does not test the last fault.
    runner.rebuild_touched(log)
    return 0


def write_report(runner, what, seed, possible, results, total, finished):
    counts = {k: sum(1 for r in results if r[1] == k) for k in ("killed", "survived", "flaky", "dropped")}
    planted = len(results) - counts["dropped"]
    lines = [
        "# Planted faults",
        "",
        f"{len(results)} faults in {what}, of {possible} lines with a fault to plant; seed {seed} "
        f"(`--seed {seed}` plants the same ones again).",
        "",
        "| File:line | Fault | Before | After | Outcome |",
        "|---|---|---|---|---|",
    ]
    for fault, outcome, detail, seconds in results:
        said = {"killed": f"killed by `{detail}`", "survived": "survived" + (f" ({detail})" if detail else ""),
                "dropped": f"dropped: {detail}", "flaky": f"survived (`{detail}` failed without the fault: flaky)"}
        operator = fault["operator"].replace("|", "\\|")
        lines.append(f"| {fault['path']}:{fault['line']} | {operator} | {code(fault['before'])} | "
                     f"{code(fault['after'])} | {said[outcome]} |")
    per = total / len(results) if results else 0
    if not finished:
        lines += ["", f"The run was stopped after {len(results)} faults."]
    lines += [
        "",
        f"Planted and built: {planted}. Killed: {counts['killed']}. Survived: {counts['survived'] + counts['flaky']}"
        f" (of them with a flaky test: {counts['flaky']}). Did not compile, dropped: {counts['dropped']}.",
        "",
        f"Time: {total:.0f} s, {per:.0f} s per fault.",
    ]
    if runner.flaky:
        lines += ["", "Failed on the restored tree too (flaky), and left out of the rest of the run: "
                  + ", ".join(f"`{name}` ({tree})" for tree, name in sorted(runner.flaky)) + "."]
    report = os.path.join(runner.folder, "report.md")
    with open(report, "w") as f:
        f.write("\n".join(lines) + "\n")
    runner.say(f"mutants: killed {counts['killed']}, survived {counts['survived'] + counts['flaky']}"
               f" (flaky {counts['flaky']}), dropped {counts['dropped']}; {total:.0f} s; report: "
               f"{os.path.relpath(report, runner.top)}")


if __name__ == "__main__":
    sys.exit(main())
