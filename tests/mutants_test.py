#!/usr/bin/env python3
"""scripts/mutants.py plants faults and reports them truly, on a small project of its own: a file with
two behaviours of which a test holds one and a line no test runs, a file whose test fails with or
without a fault, a file whose test waits until the run is killed, one whose faults make a case
hang in a program that has no time limit of its own, and a header whose constant a case holds through
a file that includes it while another case runs the header's own code. The fixture is built by CMake
and Ninja in a temporary folder, with its coverage twin (build/native-coverage, built for gcov), and
its tests run through ctest, as the project's own do. Each test of the fixture notes its name in
ran-0.log when it runs in the tree itself (ran-1.log in the twin), so that a case sees which ran."""
import importlib.util
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import textwrap
import time
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
RUNNER = os.path.join(TOP, "scripts", "mutants.py")

spec = importlib.util.spec_from_file_location("mutants", RUNNER)
mutants = importlib.util.module_from_spec(spec)
spec.loader.exec_module(mutants)

FIXTURE = {
    "CMakeLists.txt": """
        cmake_minimum_required(VERSION 3.21)
        project(fixture LANGUAGES CXX)
        enable_testing()
        add_executable(two main.cpp lib/two.cpp lib/halved.cpp lib/moody.cpp lib/slow.cpp lib/stuck.cpp lib/hung.cpp lib/scaled.cpp lib/unscaled.cpp)
        # In the coverage twin each test only runs its code: the tree itself is where they are moody or slow.
        if(CMAKE_BINARY_DIR MATCHES "-coverage$")
          set(TWIN 1)
        else()
          set(TWIN 0)
        endif()
        set(RAN "${CMAKE_SOURCE_DIR}/ran-${TWIN}.log")
        # Cases of one program, named and filtered as GoogleTest's are.
        foreach(name doubled tripled tripled_again halved halved_again stuck hung scaled unscaled)
          add_test(NAME Cases.${name} COMMAND two --gtest_filter=Cases.${name})
          set_tests_properties(Cases.${name} PROPERTIES ENVIRONMENT RAN_LOG=${RAN})
        endforeach()
        # A program of its own, whose one case runs the doubling too.
        add_executable(other other.cpp lib/two.cpp)
        add_test(NAME Other.doubled COMMAND other --gtest_filter=Other.doubled)
        set_tests_properties(Other.doubled PROPERTIES ENVIRONMENT RAN_LOG=${RAN})
        # Tests of their own, which note their names as they start.
        add_test(NAME moody COMMAND sh -c "echo moody >>'${RAN}' && '$<TARGET_FILE:two>' moody && (test ${TWIN} = 1 || test ! -e '${CMAKE_SOURCE_DIR}/moody')")
        add_test(NAME slow COMMAND sh -c "(test ${TWIN} = 1 || (touch '${CMAKE_SOURCE_DIR}/reached' && sleep 120)) && echo slow >>'${RAN}' && '$<TARGET_FILE:two>' slow")
        """,
    "main.cpp": """
        #include <chrono>
        #include <cstdio>
        #include <cstdlib>
        #include <cstring>
        #include <string>
        #include <thread>
        int doubled(int x);
        int tripled(int x);
        int halved(int x);
        int moody(int x);
        int slow(int x);
        int stuck(int x);
        int hung(int x);
        int scaled(int x);
        int unscaled_of(int x);
        // Its cases as a GoogleTest program's look to the runner: --gtest_filter names them (":"
        // between), they run in the program's own order, --gtest_fail_fast stops at the first that
        // fails, --gtest_output=xml:FILE says how each went, and each case but the doubling's says on
        // stdout as it begins and ends ("[ RUN      ] name", "[       OK ] name"). Each process notes
        // "start", then each case as it begins, in RAN_LOG.
        static const char* const CASES[] = { "Cases.doubled", "Cases.tripled", "Cases.tripled_again", "Cases.halved",
                                             "Cases.halved_again", "Cases.stuck", "Cases.hung",
                                             "Cases.scaled", "Cases.unscaled" };
        int main(int argc, char** argv)
        {
            std::string filter, xml;
            bool fail_fast = false;
            const char* what = "";
            for (int i = 1; i < argc; ++i) {
                const std::string a = argv[i];
                if (a.rfind("--gtest_filter=", 0) == 0) filter = a.substr(15);
                else if (a == "--gtest_fail_fast") fail_fast = true;
                else if (a.rfind("--gtest_output=xml:", 0) == 0) xml = a.substr(19);
                else what = argv[i];
            }
            if (filter.empty()) {
                if (!strcmp(what, "moody")) return moody(1) > 0 ? 0 : 1;
                if (!strcmp(what, "slow")) return slow(1) > 0 ? 0 : 1;
                return 2;
            }
            FILE* ran = fopen(getenv("RAN_LOG"), "a");
            fprintf(ran, "start\\n");
            std::string report = "<testsuites><testsuite name=\\"Cases\\">";
            int failed = 0;
            for (const std::string name : CASES) {
                if ((":" + filter + ":").find(":" + name + ":") == std::string::npos) continue;
                fprintf(ran, "%s\\n", name.c_str());
                fflush(ran);
                const bool says = name != "Cases.doubled";
                if (says) printf("[ RUN      ] %s\\n", name.c_str());
                fflush(stdout);
                // The stuck case's fault ends the program in the middle of the case, its report unwritten.
                if (name == "Cases.stuck" && stuck(1) != 2) abort();
                // The hung case's fault makes it wait for ever.
                while (name == "Cases.hung" && hung(1) != 2) std::this_thread::sleep_for(std::chrono::seconds(1));
                // Doubling is held by a division: its fault makes the program crash, saying nothing.
                const bool ok = name == "Cases.stuck" || name == "Cases.hung" ? true
                              : name == "Cases.doubled" ? 12 / doubled(3) == 2
                              : name.rfind("Cases.tripled", 0) == 0 ? tripled(3) > 0
                              : name == "Cases.scaled" ? scaled(2) == 6
                              : name == "Cases.unscaled" ? unscaled_of(5) == 5
                              : name == "Cases.halved" ? halved(8) == 4 : halved(0) == 0;
                if (says) printf("%s %s (0 ms)\\n", ok ? "[       OK ]" : "[  FAILED  ]", name.c_str());
                report += "<testcase classname=\\"Cases\\" name=\\"" + name.substr(6) + "\\">" + (ok ? "" : "<failure/>") + "</testcase>";
                if (!ok && (++failed, fail_fast)) break;
            }
            if (!xml.empty()) {
                FILE* out = fopen(xml.c_str(), "w");
                fprintf(out, "%s</testsuite></testsuites>\\n", report.c_str());
                fclose(out);
            }
            return failed ? 1 : 0;
        }
        """,
    "other.cpp": """
        #include <chrono>
        #include <cstdio>
        #include <cstdlib>
        #include <thread>
        int doubled(int x);
        int main()
        {
            FILE* ran = fopen(getenv("RAN_LOG"), "a");
            fprintf(ran, "Other.doubled\\n");
            fclose(ran);
            // Slower than the other program's case, which runs first, and holding nothing of the doubling.
            std::this_thread::sleep_for(std::chrono::seconds(1));
            return doubled(2) >= 0 ? 0 : 1;
        }
        """,
    # Two behaviours: a case holds doubling, and two run tripling but hold little of it; no test runs
    # the third line.
    "lib/two.cpp": """
        int doubled(int x) { return x + x; }
        int tripled(int x) { return x * 3; }
        int unused(int x) { return x - 1; }
        """,
    # A case holds halving and fails, saying so in its report, for each of its faults; another runs it
    # and holds nothing of it.
    "lib/halved.cpp": """
        int halved(int x) { return x / 2; }
        """,
    "lib/moody.cpp": """
        int moody(int x) { return x + 1; }
        """,
    "lib/slow.cpp": """
        int slow(int x) { return x + 1; }
        """,
    "lib/stuck.cpp": """
        int stuck(int x) { return x + 1; }
        """,
    "lib/hung.cpp": """
        int hung(int x) { return x + 1; }
        """,
    # A header's constant, held by a case through the file that scales with it; another case runs the
    # header's own code, and not the scaling.
    "lib/scaled.h": """
        enum { SCALE = 3 };
        inline int unscaled(int x) { return x; }
        """,
    "lib/scaled.cpp": """
        #include "scaled.h"
        int scaled(int x) { return x * SCALE; }
        """,
    "lib/unscaled.cpp": """
        #include "scaled.h"
        int unscaled_of(int x) { return unscaled(x); }
        """,
    "table.json": """
        {"lib/two.cpp": [["native", "^Cases\\\\."]],
         "lib/halved.cpp": [["native", "^Cases\\\\."]],
         "lib/moody.cpp": [["native", "^moody$"]],
         "lib/slow.cpp": [["native", "^slow$"]],
         "lib/stuck.cpp": [["native", "^Cases\\\\."]],
         "lib/hung.cpp": [["native", "^Cases\\\\."]],
         "lib/scaled.h": [["native", "^Cases\\\\."]],
         "lib/twice.h": [["native", "^Cases\\\\."]]}
        """,
}

# Every fault tripling can take survives its test: a ledger that names them all, an entry whose
# line is in no file, and one of a fault the line does not take.
LEDGER = """
    # Equivalent faults

    | File | Line | Fault | Why |
    |---|---|---|---|
    | lib/two.cpp | `` int tripled(int x) { return x * 3; } `` | `` int tripled(int x) { return x / 3; } `` | the fixture's own |
    | lib/two.cpp | `` int tripled(int x) { return x * 3; } `` | `` int tripled(int x) { return x * 4; } `` | the fixture's own |
    | lib/two.cpp | `` int tripled(int x) { return x * 3; } `` | `` int tripled(int x) { return x * 2; } `` | the fixture's own |
    | lib/two.cpp | `` int quadrupled(int x) { return x * 4; } `` | `` int quadrupled(int x) { return x * 5; } `` | gone |
    | lib/two.cpp | `` int tripled(int x) { return x * 3; } `` | `` int tripled(int x) { return x + 3; } `` | no fault of the line |
    """


class Fixture(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.top = tempfile.mkdtemp(prefix="kiv-mutants-")
        for name, text in FIXTURE.items():
            path = os.path.join(cls.top, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w") as f:
                f.write(textwrap.dedent(text).lstrip())
        for tree, options in (("native", []), ("native-coverage", ["-DCMAKE_BUILD_TYPE=Debug", "-DCMAKE_CXX_FLAGS=--coverage",
                                                                   "-DCMAKE_EXE_LINKER_FLAGS=--coverage"])):
            folder = os.path.join(cls.top, "build", tree)
            for command in (["cmake", "-S", cls.top, "-B", folder, "-G", "Ninja"] + options, ["cmake", "--build", folder]):
                subprocess.run(command, check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.top, ignore_errors=True)

    def setUp(self):
        self.originals = {n: self.read(n) for n in FIXTURE if n.startswith(("lib/", "main"))}
        for name in ("ran-0.log", "ran-1.log"):
            if os.path.exists(os.path.join(self.top, name)):
                os.remove(os.path.join(self.top, name))

    def tearDown(self):
        for name in ("moody", "reached", "docs/mutants.md", "lib/twice.h"):
            if os.path.exists(os.path.join(self.top, name)):
                os.remove(os.path.join(self.top, name))
        for name, text in self.originals.items():
            with open(os.path.join(self.top, name), "w") as f:
                f.write(text)

    def read(self, name):
        with open(os.path.join(self.top, name)) as f:
            return f.read()

    def ran(self):
        """The tests that ran in the tree itself, in their order."""
        path = os.path.join(self.top, "ran-0.log")
        return self.read("ran-0.log").split() if os.path.exists(path) else []

    def command(self, *files):
        return [sys.executable, RUNNER, "--top", self.top, "--table", os.path.join(self.top, "table.json"),
                "--seed", "7", "--files", *files]

    def run_mutants(self, *files, **env):
        done = subprocess.run(self.command(*files), capture_output=True, text=True,
                              env=dict(os.environ, KIV_TIME_SCALE="1", **env), timeout=600)
        self.assertEqual(done.returncode, 0, done.stdout + done.stderr)
        return done.stdout, self.read("build/mutants/report.md")

    def assert_restored(self):
        for name, text in self.originals.items():
            self.assertEqual(self.read(name), text, name)
        self.assertFalse(os.path.exists(os.path.join(self.top, "build/mutants/planted.json")))

    def test_each_fault_runs_the_tests_that_execute_its_line_and_a_line_none_executes_runs_nothing(self):
        said, report = self.run_mutants("lib/two.cpp")
        self.assertRegex(said, r"\[1/3\] lib/two.cpp:1 \+/-: killed by Cases.doubled \(native, 1 of the 2 tests executing the line run\)")
        self.assertRegex(said, r"\[2/3\] lib/two.cpp:2 [^:]+: survived \(")
        self.assertRegex(said, r"\[3/3\] lib/two.cpp:3 [^:]+: survived \(no test of the native tree executes it\)")
        # The doubling's fault ran its one case, which crashed without a report, so that case once
        # more alone to name it; the tripling's its two cases in one process, the unused line nothing;
        # then the doubling's case once more, on the restored sources, to confirm its kill.
        self.assertEqual(self.ran(), ["start", "Cases.doubled", "start", "Cases.doubled",
                                      "start", "Cases.tripled", "Cases.tripled_again", "start", "Cases.doubled"])
        self.assertIn("| lib/two.cpp:1 | +/- | `` int doubled(int x) { return x + x; } `` | "
                      "`` int doubled(int x) { return x - x; } `` | killed by `Cases.doubled` (native, 1 of the 2 tests "
                      "executing the line run) |", report)
        self.assertRegex(report, r"\| lib/two.cpp:2 \| .* \| survived \| \d+ \|")
        self.assertIn("Killed: 1. Survived: 2", report)
        self.assertIn("seed 7", report)
        self.assertIn("| lib/ | 3 | 1 | 0 | 2 | 0 |", report)
        self.assert_restored()
        # The tree is left built from the restored sources.
        self.assertEqual(subprocess.run(["ctest", "--test-dir", os.path.join(self.top, "build/native"), "-R", "doubled"],
                                        capture_output=True).returncode, 0)

    def test_a_program_that_names_its_failing_case_is_not_run_again_to_find_it(self):
        said, _ = self.run_mutants("lib/halved.cpp")
        self.assertRegex(said, r"\[1/1\] lib/halved.cpp:1 [^:]+: killed by Cases.halved \(native, 2 of the 2 tests")
        # Both cases in one process, which stopped at the first; then that one alone, to confirm it.
        self.assertEqual(self.ran(), ["start", "Cases.halved", "start", "Cases.halved"])
        self.assert_restored()

    def test_a_program_that_ends_in_the_middle_of_a_case_names_it_and_is_not_run_again_to_find_it(self):
        said, _ = self.run_mutants("lib/stuck.cpp")
        self.assertRegex(said, r"\[1/1\] lib/stuck.cpp:1 [^:]+: killed by Cases.stuck \(native, 1 of the 1 tests")
        # The program ended without its report, its output naming the case it had begun: then that
        # case alone only to confirm the kill.
        self.assertEqual(self.ran(), ["start", "Cases.stuck", "start", "Cases.stuck"])
        self.assert_restored()

    def test_a_case_that_hangs_in_a_program_without_a_time_limit_is_stopped_at_the_runners_and_named(self):
        started = time.monotonic()
        said, _ = self.run_mutants("lib/hung.cpp", KIV_MUTANTS_LEAST_LIMIT="3")
        self.assertLess(time.monotonic() - started, 60)
        self.assertRegex(said, r"native two, 1 case\(s\): still running after its limit of \d+ s; stopped")
        self.assertRegex(said, r"\[1/1\] lib/hung.cpp:1 [^:]+: killed by Cases.hung \(native, 1 of the 1 tests")
        # The program stopped in the middle of the case, which its output names: then that case alone
        # only to confirm the kill.
        self.assertEqual(self.ran(), ["start", "Cases.hung", "start", "Cases.hung"])
        self.assert_restored()

    def test_a_headers_constant_runs_the_tests_of_the_files_that_include_it(self):
        said, _ = self.run_mutants("lib/scaled.h")
        self.assertRegex(said, r"\[1/\d\] lib/scaled.h:1 [^:]+: killed by Cases.scaled \(native, \d of the 2 tests running the "
                               r"code of the files that include it run\)")
        self.assert_restored()

    def test_a_header_included_since_the_tree_was_built_is_known_as_one_it_compiles(self):
        # The doubling now calls a new header's function; neither tree has been built since.
        with open(os.path.join(self.top, "lib/twice.h"), "w") as f:
            f.write("inline int twice(int x) { return x + x; }\n")
        with open(os.path.join(self.top, "lib/two.cpp"), "w") as f:
            f.write(self.originals["lib/two.cpp"].replace("int doubled(int x) { return x + x; }",
                                                          '#include "twice.h"\nint doubled(int x) { return twice(x); }'))
        said, _ = self.run_mutants("lib/twice.h")
        self.assertRegex(said, r"\[1/1\] lib/twice.h:1 [^:]+: killed by Cases.doubled \(native, \d of the 2 tests executing "
                               r"the line run\)")

    def test_the_coverage_is_measured_again_when_the_sources_change(self):
        said, _ = self.run_mutants("lib/moody.cpp")
        said, _ = self.run_mutants("lib/moody.cpp")
        self.assertIn("coverage of native: as measured before", said)
        with open(os.path.join(self.top, "main.cpp"), "a") as f:
            f.write("// a change\n")
        if os.path.exists(os.path.join(self.top, "ran-1.log")):
            os.remove(os.path.join(self.top, "ran-1.log"))
        said, _ = self.run_mutants("lib/moody.cpp")
        self.assertIn("coverage of native: the sources changed since it was measured", said)
        # The program that changed has its cases measured again, once each, and the tests that are no
        # program's cases (they may run any of its code); the other program's case keeps its map.
        self.assertIn("coverage of native: 1 tests as measured before (their sources are unchanged), 11 to measure", said)
        measured = self.read("ran-1.log").split()
        self.assertEqual(measured.count("Cases.doubled"), 1, "each test ran once in the twin")
        self.assertNotIn("Other.doubled", measured)
        # What the kept case executes still counts: a fault in the doubling runs it.
        said, _ = self.run_mutants("lib/two.cpp")
        self.assertRegex(said, r"lib/two.cpp:1 [^:]+: killed by Cases.doubled \(native, 1 of the 2 tests executing the line run\)")

    def test_a_fault_in_the_ledger_is_not_planted_and_a_stale_entry_is_named(self):
        os.makedirs(os.path.join(self.top, "docs"), exist_ok=True)
        with open(os.path.join(self.top, "docs/mutants.md"), "w") as f:
            f.write(textwrap.dedent(LEDGER).lstrip())
        said, report = self.run_mutants("lib/two.cpp")
        self.assertRegex(said, r"\[2/3\] lib/two.cpp:2 [^:]+: equivalent, in the ledger: the fixture's own")
        self.assertNotIn("Cases.tripled", self.ran())
        self.assertIn("stale ledger entry (docs/mutants.md line 8): lib/two.cpp: int quadrupled(int x) { return x * 4; } "
                      "-> int quadrupled(int x) { return x * 5; }: its line is no longer in the file", said)
        self.assertIn("stale ledger entry (docs/mutants.md line 9): lib/two.cpp: int tripled(int x) { return x * 3; } "
                      "-> int tripled(int x) { return x + 3; }: its line no longer takes that fault", said)
        self.assertIn("Equivalent, in the ledger: 1.", report)
        self.assert_restored()

    def test_a_run_goes_on_after_the_line_where_one_of_its_seed_stopped(self):
        def listed(*extra):
            done = subprocess.run(self.command("lib/two.cpp") + ["--list", *extra], capture_output=True, text=True, timeout=600)
            return done.returncode, [l for l in done.stdout.splitlines() if l.startswith("lib/")]
        _, whole = listed()
        self.assertEqual(len(whole), 3)
        # The same picks as the whole run's, from the first line past the one named, in every file after it.
        for after, kept in (("lib/two.cpp:0", whole), ("lib/two.cpp:1", whole[1:]), ("lib/two.cpp:2", whole[2:]),
                            ("lib/two.cpp:3", []), ("lib/one.cpp:99", whole), ("lib/two.cpp~:0", [])):
            self.assertEqual(listed("--after", after), (0, kept), after)
        for wrong in ("lib/two.cpp", "lib/two.cpp:x", ":2"):
            self.assertEqual(listed("--after", wrong)[0], 2, wrong)
        self.assert_restored()

    def test_a_kill_counts_only_when_its_test_passes_on_the_restored_sources(self):
        open(os.path.join(self.top, "moody"), "w").close()
        said, report = self.run_mutants("lib/moody.cpp")
        self.assertRegex(said, r"lib/moody.cpp:1 [^:]+: killed by moody")
        self.assertIn("moody (native) fails on the restored sources too: its 1 kill(s) do not count", said)
        self.assertIn("survived; `moody` failed on the restored sources too (flaky)", report)
        self.assertIn("Killed: 0. Survived: 1 (of them with a flaky test: 1)", report)
        self.assertEqual(self.ran(), ["moody", "moody"])
        self.assert_restored()

    def test_a_second_run_leaves_a_running_ones_fault_and_an_interrupted_run_is_restored_by_the_next(self):
        reached = os.path.join(self.top, "reached")
        run = subprocess.Popen(self.command("lib/slow.cpp"), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               env=dict(os.environ, KIV_TIME_SCALE="1"), start_new_session=True)
        try:
            deadline = time.monotonic() + 300
            while not os.path.exists(reached) and run.poll() is None and time.monotonic() < deadline:
                time.sleep(0.1)
            self.assertTrue(os.path.exists(reached), "the fixture's slow test never started")
            planted = self.read("lib/slow.cpp")
            # While it runs, another run and a listing (which would list the planted line) do nothing,
            # the lock they found still the first run's.
            lock = self.read("build/mutants/run.pid")
            for extra in ([], ["--list"]):
                second = subprocess.run(self.command("lib/slow.cpp") + extra, capture_output=True, text=True, timeout=600)
                self.assertEqual(second.returncode, 1, second.stdout + second.stderr)
                self.assertEqual(second.stdout, f"mutants: another run (process {run.pid}) is planting faults in this "
                                                "checkout (its lock: build/mutants/run.pid); nothing done\n")
                self.assertEqual(self.read("lib/slow.cpp"), planted)
                self.assertTrue(os.path.exists(os.path.join(self.top, "build/mutants/planted.json")))
                self.assertEqual(self.read("build/mutants/run.pid"), lock)
        finally:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
        self.assertNotEqual(self.read("lib/slow.cpp"), self.originals["lib/slow.cpp"])
        # The killed run's lock, its process id now a living process of another start (the id taken
        # again), is no run's: the next run takes it over and restores the planted file.
        with open(os.path.join(self.top, "build/mutants/run.pid"), "w") as f:
            f.write(f"{os.getpid()} {lock.split()[1]}\n")
        said, _ = self.run_mutants("lib/two.cpp")
        self.assertTrue(said.startswith("restored lib/slow.cpp, left planted by an interrupted run\n"), said)
        self.assert_restored()
        self.assertFalse(os.path.exists(os.path.join(self.top, "build/mutants/run.pid")), "the run leaves no lock")


class Operators(unittest.TestCase):
    """Each operator turns a line of its language into the intended text; what is no code is left."""
    ROWS = [
        ("cpp", "    if (a < b) {", "    if (a <= b) {"),
        ("cpp", "    if (a >= b) {", "    if (a > b) {"),
        ("cpp", "    return a == b;", "    return a != b;"),
        ("cpp", "    ok = a && b;", "    ok = a || b;"),
        ("cpp", "    if (!found) return;", "    if (found) return;"),
        ("cpp", "    x = y + z;", "    x = y - z;"),
        ("cpp", "    x = y * z;", "    x = y / z;"),
        ("cpp", "    x = 60;", "    x = 61;"),
        ("cpp", "    x = 0x10;", "    x = 0x11;"),
        ("cpp", "    char key[32];", "    char key[31];"),
        ("cpp", "    v = key[3];", "    v = key[4];"),
        ("cpp", "    done = true;", "    done = false;"),
        ("cpp", "    memset(output, 0, size);", "    (void)0;"),
        ("cpp", "    return 0;", "    return 1;"),
        ("cpp", "            continue;", "            ;"),
        ("cpp", "    {\"N\", 1, 2},", ""),
        ("cpp", "    /* the sum */ x = y + z;", "    /* the sum */ x = y - z;"),   # code after a comment's end
        ("cpp", "    // the sum\n    x = y + z;", "    x = y - z;"),                 # a line comment ends with its line
        ("shell", 'echo "$x" >>"$log"', 'echo "$x" >"$log"'),
        ("shell", 'if [ "$a" = native ]; then', 'if [ "$a" != native ]; then'),
        ("shell", 'if [ "$n" -lt 3 ]; then', 'if [ "$n" -ge 3 ]; then'),
        ("shell", 'if [ -f "$f" ]; then', 'if [ ! -f "$f" ]; then'),
        ("shell", 'run_it || status=1', 'run_it'),
        ("shell", 'exit 0', 'exit 1'),
        ("shell", 'every=${KIV_PROGRESS_EVERY:-30}', 'every=${KIV_PROGRESS_EVERY:-31}'),
        ("python", "    if count < limit:", "    if count <= limit:"),
        ("python", "    if name == other:", "    if name != other:"),
        ("python", "    ok = a and b", "    ok = a or b"),
        ("python", "    if name in names:", "    if name not in names:"),
    ]
    UNTOUCHED = [
        ("cpp", "    // x = a + b;"),
        ("cpp", "   "),
        ("cpp", '    __x_dbg("a + b %d", 1 + 2);'),
        ("cpp", '    name = "a + b";'),
        ("shell", "# exit 1"),
        ("python", "    # a < b"),
        ("python", "    for name in names:"),
    ]

    def test_each_operator_gives_its_text(self):
        for language, line, expected in self.ROWS:
            with self.subTest(line=line):
                afters = [after for found in mutants.faults_of_text(language, line).values()
                          for _, after in found]
                self.assertIn(expected, afters)

    def test_an_array_parameters_size_takes_no_fault_and_an_index_in_a_call_does(self):
        def afters(line):
            return [after for found in mutants.faults_of_text("cpp", line).values() for _, after in found]
        self.assertEqual([a for a in afters("static int scan(const char* text, float numbers[4])") if "[3]" in a or "[5]" in a], [])
        self.assertEqual([a for a in afters("void fill(char* const rows[8], int n);") if "[7]" in a], [])
        self.assertEqual([a for a in afters("                 int count, float numbers[4]);") if "[3]" in a or "[5]" in a], [])
        self.assertIn("    total = sum(values, numbers[2]);", afters("    total = sum(values, numbers[3]);"))
        self.assertIn("    char text[31];", afters("    char text[32];"))

    def test_a_floats_exponent_is_no_integer(self):
        afters = [after for found in mutants.faults_of_text("cpp", "    x = 6.9e-01 + 2;").values() for _, after in found]
        self.assertIn("    x = 6.9e-01 + 3;", afters)
        self.assertFalse([a for a in afters if "e-00" in a or "e-02" in a], afters)

    def test_comments_blanks_debug_lines_and_literals_get_no_fault(self):
        for language, line in self.UNTOUCHED:
            with self.subTest(line=line):
                self.assertEqual(mutants.faults_of_text(language, line), {})


class ProgramOutput(unittest.TestCase):
    """The case a program's output began and did not end, which the runner names when the program
    crashed or ran past its limit; none when every case it began ended (it stopped after them)."""
    ROWS = [
        ("a case begun, none ended", ["[ RUN      ] A.one"], "A.one"),
        ("the second begun after the first ended", ["[ RUN      ] A.one", "[       OK ] A.one (3 ms)", "[ RUN      ] A.two"], "A.two"),
        ("every case ended", ["[ RUN      ] A.one", "[       OK ] A.one (3 ms)"], None),
        ("ended failing, with the summary after",
         ["[ RUN      ] A.one", "[  FAILED  ] A.one (3 ms)", "[  FAILED  ] 1 test, listed below:", "[  FAILED  ] A.one"], None),
        ("ended skipped", ["[ RUN      ] A.one", "[       OK ] A.one (1 ms)", "[ RUN      ] A.two", "[  SKIPPED ] A.two (0 ms)"], None),
        ("another case's end is not its end", ["[ RUN      ] A.two", "[       OK ] A.one (3 ms)"], "A.two"),
        ("the output before the start is not read", ["[ RUN      ] A.one", "(start)", "[       OK ] A.zero (1 ms)"], None),
    ]

    def test_each_output_names_its_unfinished_case(self):
        with tempfile.TemporaryDirectory() as folder:
            for what, lines, expected in self.ROWS:
                with self.subTest(what):
                    log = os.path.join(folder, "out.log")
                    text = "\n".join(lines) + "\n"
                    start = text.index("(start)") + len("(start)\n") if "(start)" in text else 0
                    with open(log, "w") as f:
                        f.write(text)
                    self.assertEqual(mutants.unfinished_case(log, start), expected)


def load_tests(loader, tests, pattern):
    # The quick cases of the operators and of a program's output first: a fault in their code then
    # fails in a second, before the fixture's project is built.
    suite = unittest.TestSuite()
    for case in (Operators, ProgramOutput, Fixture):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    # The runner of planted faults needs only the first failure (KIV_FAIL_FAST, set by it).
    unittest.main(failfast=os.environ.get("KIV_FAIL_FAST") == "1")
