#!/usr/bin/env python3
"""scripts/mutants.py plants faults and reports them truly, on a small project of its own: a file with
two behaviours of which a test holds one and a line no test runs, a file whose test fails with or
without a fault, a file whose test waits until the run is killed, one whose faults make a case
hang in a program that has no time limit of its own, and a header whose constant a case holds through
a file that includes it while another case runs the header's own code. The fixture is built by CMake
and Ninja in a temporary folder from its presets, with its coverage twin (build/native-coverage, built
for gcov), and its tests run through ctest, as the project's own do. Each test of the fixture notes its name in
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
from unittest import mock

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
    "CMakePresets.json": """
        {"version": 3,
         "configurePresets": [
          {"name": "native", "generator": "Ninja", "binaryDir": "${sourceDir}/build/native"},
          {"name": "native-coverage", "generator": "Ninja", "binaryDir": "${sourceDir}/build/native-coverage",
           "cacheVariables": {"CMAKE_BUILD_TYPE": "Debug", "CMAKE_CXX_FLAGS": "--coverage", "CMAKE_EXE_LINKER_FLAGS": "--coverage"}}]}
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
        for tree in ("native", "native-coverage"):
            for command in (["cmake", "--preset", tree], ["cmake", "--build", os.path.join(cls.top, "build", tree)]):
                subprocess.run(command, check=True, capture_output=True, cwd=cls.top)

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
        self.assertIn("mutants: 3 faults in every line of lib/two.cpp (of 3 lines with a fault to plant), seed 7\n", said)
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

    def test_each_program_is_known_by_the_project_files_it_compiles_and_by_none_outside(self):
        # Its objects also compile the system's headers, which are no file of the project's.
        compiled = mutants.Runner(self.top, {}).compiled_by_target("native")
        self.assertEqual(sorted(compiled), ["other", "two"])
        for target, files in compiled.items():
            for path in files:
                self.assertFalse(os.path.isabs(path) or path.startswith(".."), f"{target}: {path}")
        self.assertTrue({"main.cpp", "lib/two.cpp", "lib/scaled.h"} <= compiled["two"], compiled["two"])
        self.assertTrue({"other.cpp", "lib/two.cpp"} <= compiled["other"], compiled["other"])
        self.assertNotIn("main.cpp", compiled["other"])

    def test_a_coverage_twin_never_configured_is_configured_from_its_preset_and_measured(self):
        shutil.rmtree(os.path.join(self.top, "build/native-coverage"))
        said, _ = self.run_mutants("lib/two.cpp")
        self.assertNotIn("cannot be configured", said)
        self.assertRegex(said, r"lib/two.cpp:1 [^:]+: killed by Cases.doubled \(native, 1 of the 2 tests executing the line run\)")
        self.assertTrue(os.path.exists(os.path.join(self.top, "build/native-coverage/build.ninja")))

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
        # Every test passes in the twin: none is named as failing there.
        self.assertRegex(said, r"coverage of native: 11 tests measured in \d+ s\n")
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


class WindowsSteps(unittest.TestCase):
    """Which Windows tree a fault in a C++ line runs: the 64-bit tree's tests where it compiles the line,
    the 32-bit tree's only for what the 64-bit tree does not compile (a file of its own, a line inside
    `#if defined(__i386__)`), and neither for a line inside that block's #else. Both trees are built
    from the restored sources before what they compile is read. (The trees' records and coverage are
    stood in for: the 64-bit tree has no coverage map here, so its table's pattern is its step.)"""
    TEXT = "int a = 1;\n#if defined(__i386__)\nint b = 2;\n#else\nint c = 3;\n#endif\n"
    BOTH = [["windows-x86", "^x86$"], ["windows-x64", "^x64$"]]
    ROWS = [
        # (what, the table's steps for the file, the trees that compile it, line, the steps or the reason for none)
        ("a line of a file both trees compile", BOTH, ("windows-x86", "windows-x64"), 1, [("windows-x64", "table", "^x64$")]),
        ("a line of the 32-bit code", BOTH, ("windows-x86", "windows-x64"), 3, [("windows-x86", "table", "^x86$")]),
        ("a line the 32-bit tree never compiles", BOTH, ("windows-x86", "windows-x64"), 5, [("windows-x64", "table", "^x64$")]),
        ("a file only the 32-bit tree compiles", BOTH, ("windows-x86",), 1, [("windows-x86", "table", "^x86$")]),
        ("a file only the 64-bit tree compiles", BOTH, ("windows-x64",), 1, [("windows-x64", "table", "^x64$")]),
        ("a file neither tree compiles", BOTH, (), 1, "no test in the table covers it"),
        ("a line of the 32-bit #else in a file only the 32-bit tree compiles", BOTH, ("windows-x86",), 5,
         "no test in the table covers it"),
        # The 64-bit tree is built for the 32-bit one's question even where the table names only the latter.
        ("a file both compile, with a step of the 32-bit tree only", BOTH[:1], ("windows-x86", "windows-x64"), 1,
         "no test in the table covers it"),
    ]

    def test_each_line_runs_the_tree_that_tells_its_fault(self):
        for what, table, compiling, number, expected in self.ROWS:
            with self.subTest(what):
                runner = mutants.Runner(tempfile.gettempdir(), {"lib/": table})
                built = []
                runner.build_restored = lambda tree, log: built.append(tree)
                runner.compiled_by = lambda tree: {"lib/a.cpp"} if tree in compiling else set()
                runner.coverage_of = lambda tree, log: None
                steps, why = runner.steps_for("lib/a.cpp", number, self.TEXT, os.devnull)
                self.assertEqual((steps, why), (expected, None) if isinstance(expected, list) else ([], expected))
                self.assertEqual(sorted(set(built)), ["windows-x64", "windows-x86"])


class CoveredSteps(unittest.TestCase):
    """Which tests a fault in a C++ line runs where the tree's coverage is measured: those that execute
    the line, cheapest first; for a line of data those that run its file's code, and for a header's
    those that run the code of the files including it (as the coverage twin compiles them); the table's
    pattern where none does; nothing, and why, for a line no test executes or a file no tree compiles.
    (The tree's records, coverage and costs are stood in for.)"""
    ROWS = [
        # (what, file, line, the steps or the reason for none)
        ("a line two tests execute", "lib/a.cpp", 2, [("native", "executing the line", ["T.b", "T.a"])]),
        ("a line of code no test executes", "lib/a.cpp", 3, "no test of the native tree executes it"),
        ("a line of data of a file whose code two tests run", "lib/a.cpp", 1, [("native", "running the file's code", ["T.b", "T.a"])]),
        ("a header's line, included by a file a test runs", "lib/a.h", 1,
         [("native", "running the code of the files that include it", ["T.c"])]),
        ("a header's line whose includers no test runs", "lib/c.h", 1, [("native", "table", "^n$")]),
        ("a file no tree compiles", "lib/d.cpp", 1, "no test in the table covers it"),
    ]

    def test_each_line_runs_the_tests_that_reach_it(self):
        coverage = mutants.Coverage("native", {}, {"lib/a.cpp": {2: ["T.a", "T.b"]}, "lib/b.cpp": {1: ["T.c"]}},
                                    {"lib/a.cpp": {2, 3}, "lib/b.cpp": {1}})
        for what, path, number, expected in self.ROWS:
            with self.subTest(what):
                runner = mutants.Runner(tempfile.gettempdir(), {"lib/": [["native", "^n$"], ["windows-x64", "^w$"]]})
                runner.build_restored = lambda tree, log: None
                runner.compiled_by = lambda tree: {"lib/a.cpp", "lib/b.cpp", "lib/a.h", "lib/c.h"} if tree == "native" else set()
                runner.coverage_of = lambda tree, log: coverage if tree == "native" else None
                runner.includers = lambda tree, header: ["lib/b.cpp"] if (tree, header) == ("native-coverage", "lib/a.h") else []
                runner.cost = lambda tree, name: {"T.b": 1, "T.a": 2}.get(name, 0)
                steps, why = runner.steps_for(path, number, "int a = 1;\nint b = f();\nint c = g();\n", os.devnull)
                self.assertEqual((steps, why), (expected, None) if isinstance(expected, list) else ([], expected))

    def test_a_cases_program_is_run_in_its_working_folder_or_else_in_the_trees(self):
        runner = mutants.Runner(tempfile.gettempdir(), {})
        listed = {
            "A.one": {"command": ["/t/bin/a.exe", "--gtest_filter=A.one"],
                      "properties": [{"name": "WORKING_DIRECTORY", "value": "/t/bin"}, {"name": "ENVIRONMENT", "value": "X=1"}]},
            "B.one": {"command": ["/t/b", "--gtest_filter=B.one"]},
            "whole": {"command": ["/t/b"]},
        }
        runner.listing = lambda tree: listed
        self.assertEqual(runner.gtest_case("native", "A.one"), (("/t/bin/a.exe",), "A.one", "/t/bin", ("X=1",)))
        self.assertEqual(runner.gtest_case("native", "B.one"), (("/t/b",), "B.one", runner.tree_folder("native"), ()))
        self.assertIsNone(runner.gtest_case("native", "whole"))
        self.assertIsNone(runner.gtest_case("native", "unknown"))


class FaultOutcomes(unittest.TestCase):
    """What one planted fault comes to, its steps given: a table's steps build their tree once, run in
    order until one fails, and name the failing test or else the step; a measured step runs the tests
    that killed the file's faults before first, the latest killer first; the fault is in the file
    while its tests run and gone after. A kill is confirmed by the failing test alone, or by its step
    again where no test was named. (The builds and the test runs are stood in for.)"""
    def setUp(self):
        self.top = tempfile.mkdtemp(prefix="kiv-faults-")
        self.addCleanup(shutil.rmtree, self.top, ignore_errors=True)
        os.makedirs(os.path.join(self.top, "lib"))
        with open(os.path.join(self.top, "lib/a.cpp"), "w") as f:
            f.write("int a = 1;\nint b = 2;\n")
        self.runner = mutants.Runner(self.top, {}, out=open(os.devnull, "w"))
        self.addCleanup(self.runner.out.close)
        os.makedirs(self.runner.folder)
        self.events = []

    def planted(self):
        with open(os.path.join(self.top, "lib/a.cpp")) as f:
            return f.read().split("\n")[0]

    def fault(self, steps, outcomes, builds=True):
        """run_fault with these steps; outcomes: {pattern: (passed, failing test)}."""
        self.runner.steps_for = lambda path, number, text, log: (steps, None)
        self.runner.build = lambda tree, log, targets=None: self.events.append(("build", tree)) or builds
        self.runner.run_pattern = lambda tree, pattern, log, single=None: (
            self.events.append(("run", pattern, self.planted())) or outcomes[pattern])
        result = self.runner.run_fault({"path": "lib/a.cpp", "line": 1, "after": "int a = 0;"}, os.devnull)
        self.assertEqual(self.planted(), "int a = 1;", "restored")
        return result

    def test_a_tables_steps_build_their_tree_once_and_name_what_failed(self):
        two = [("native", "table", "^x$"), ("native", "table", "^y$")]
        ROWS = [
            ("both steps pass", {"^x$": (True, None), "^y$": (True, None)}, True, ("survived", None), ["^x$", "^y$"]),
            ("the second fails, naming its test", {"^x$": (True, None), "^y$": (False, "Y.one")}, True,
             ("killed", ("native", "Y.one", "the table's step ^y$", "Y.one", "^y$")), ["^x$", "^y$"]),
            ("the first fails, naming none", {"^x$": (False, None)}, True,
             ("killed", ("native", "the native run of ^x$", "the table's step ^x$", None, "^x$")), ["^x$"]),
            ("the tree does not build", {}, False, ("dropped", "does not compile (native)"), []),
        ]
        for what, outcomes, builds, expected, ran in ROWS:
            with self.subTest(what):
                self.events = []
                self.assertEqual(self.fault(two, outcomes, builds), expected)
                self.assertEqual(self.events, [("build", "native")] + [("run", p, "int a = 0;") for p in ran])

    def test_the_tests_that_killed_a_files_faults_run_first_the_latest_first(self):
        self.runner.wine = lambda tree, log: True
        self.runner.build = lambda tree, log, targets=None: True
        self.runner.steps_for = lambda path, number, text, log: ([("native", "executing the line", ["A", "B", "C"])], None)
        orders = []

        def run_tests(tree, ordered, log):
            orders.append(list(ordered))
            return failing.pop(0), 1
        self.runner.run_tests = run_tests
        failing = ["B", "C", None, "A"]
        for _ in failing[:]:
            self.runner.run_fault({"path": "lib/a.cpp", "line": 1, "after": "int a = 0;"}, os.devnull)
        self.assertEqual(orders, [["A", "B", "C"], ["B", "A", "C"], ["C", "B", "A"], ["C", "B", "A"]])
        self.assertEqual(self.runner.killers[("native", "lib/a.cpp")], ["A", "C", "B"])

    def test_a_kill_is_confirmed_by_its_test_alone_or_by_its_step_again(self):
        again = []
        self.runner.rebuild_touched = lambda log: None
        self.runner.run_pattern = lambda tree, pattern, log, single=None: again.append((pattern, single)) or (True, None)
        results = [[{}, "killed", ("native", "Y.one", "the table's step ^y$", "Y.one", "^y$")],
                   [{}, "killed", ("native", "the native run of ^x$", "the table's step ^x$", None, "^x$")]]
        self.runner.confirm(results, os.devnull)
        self.assertEqual(sorted(again, key=str), [("^x$", None), ("^y$", "Y.one")])
        self.assertEqual([r[1] for r in results], ["killed", "killed"])


class Report(unittest.TestCase):
    """The report's counts and times: a fault in the ledger is counted as equivalent and takes no part
    in the times per fault, as it ran nothing; each folder has its own row."""
    def test_the_counts_and_times_leave_the_ledgers_faults_out_of_the_times(self):
        def fault(path):
            return {"path": path, "line": 1, "operator": "==/!=", "before": "a == b", "after": "a != b"}
        results = [[fault("lib/a.cpp"), "killed", ("native", "A.one", "native, 1 of the 1 tests executing the line run",
                                                   "A.one", None), 10.0],
                   [fault("lib/b.cpp"), "survived", None, 20.0],
                   [fault("lib/c.cpp"), "equivalent", "the reason", 0.0],
                   [fault("tools/x.py"), "dropped", "does not compile (native)", 4.0]]
        with tempfile.TemporaryDirectory() as top:
            runner = mutants.Runner(top, {})
            os.makedirs(runner.folder)
            mutants.write_report(runner, "every line of lib/ tools/", 7, 5, results, 40.0, True)
            with open(os.path.join(runner.folder, "report.md")) as f:
                report = f.read()
        self.assertIn("4 faults in every line of lib/ tools/, of 5 lines with a fault to plant; seed 7", report)
        self.assertIn("Planted and built: 2. Killed: 1. Survived: 1 (of them with a flaky test: 0). Equivalent, in the "
                      "ledger: 1. Did not compile, dropped: 1.", report)
        self.assertIn("Time: 40 s; per fault 10 s (median), 11 s (mean).", report)
        self.assertIn("| lib/ | 3 | 1 | 1 | 1 | 0 | 15 |", report)
        self.assertIn("| tools/ | 1 | 0 | 0 | 0 | 1 | 4 |", report)


class WineSessions(unittest.TestCase):
    """Wine is started once per Windows tree for the whole run and never for the native tree; a start
    that failed is tried again at the tree's next need; the run's end stops each session it started,
    once. The project's wine-env.sh is stood in for by one that notes each start and stop."""
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kiv-wine-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.calls = os.path.join(self.folder, "calls.log")
        self.failing = os.path.join(self.folder, "failing")
        with open(os.path.join(self.folder, "wine-env.sh"), "w") as f:
            f.write('kiv_wine_start() { echo "start $KIV_PRESET" >>"$WINE_CALLS"; test ! -e "$WINE_FAILING"; }\n'
                    'kiv_wine_stop() { echo "stop $KIV_PRESET" >>"$WINE_CALLS"; }\n')
        # A table's step runs through ctest-tree.sh, which starts and stops a session of its own.
        with open(os.path.join(self.folder, "ctest-tree.sh"), "w") as f:
            f.write('#!/bin/sh\necho "tests $1" >>"$WINE_CALLS"\n')
        os.chmod(os.path.join(self.folder, "ctest-tree.sh"), 0o755)
        for patch in (mock.patch.object(mutants, "SCRIPTS", self.folder),
                      mock.patch.dict(os.environ, WINE_CALLS=self.calls, WINE_FAILING=self.failing)):
            patch.start()
            self.addCleanup(patch.stop)
        self.runner = mutants.Runner(self.folder, {}, out=open(os.devnull, "w"))
        self.addCleanup(self.runner.out.close)
        self.log = os.path.join(self.folder, "run.log")

    def said(self):
        with open(self.calls) as f:
            return f.read().split("\n")[:-1] if os.path.exists(self.calls) else []

    def test_each_windows_tree_has_one_session_for_the_run_and_the_native_tree_none(self):
        self.assertTrue(self.runner.wine("native", self.log))
        open(self.failing, "w").close()
        self.assertFalse(self.runner.wine("windows-x64", self.log))
        os.remove(self.failing)
        for tree in ("windows-x64", "windows-x64", "windows-x86", "native"):
            self.assertTrue(self.runner.wine(tree, self.log), tree)
        self.assertEqual(self.said(), ["start windows-x64", "start windows-x64", "start windows-x86"])
        self.runner.stop_wine(self.log)
        self.runner.stop_wine(self.log)
        self.assertEqual(self.said()[3:], ["stop windows-x64", "stop windows-x86"])

    def test_a_tables_step_runs_without_the_runs_session_which_starts_again_after(self):
        self.assertTrue(self.runner.wine("windows-x64", self.log))
        self.assertEqual(self.runner.run_pattern("windows-x64", "^A\\.", self.log), (True, None))
        self.assertTrue(self.runner.wine("windows-x64", self.log))
        self.assertEqual(self.said(), ["start windows-x64", "stop windows-x64", "tests windows-x64", "start windows-x64"])


class Presets(unittest.TestCase):
    """A tree has a preset when the project's CMakePresets.json names it; none without the file, or with
    one that cannot be read."""
    def test_a_tree_has_a_preset_only_when_one_is_named_so(self):
        with tempfile.TemporaryDirectory() as top:
            runner = mutants.Runner(top, {})
            self.assertFalse(runner.has_preset("native-coverage"), "no presets file")
            path = os.path.join(top, "CMakePresets.json")
            with open(path, "w") as f:
                f.write('{"version": 3, "configurePresets": [{"name": "native"}, {"name": "native-coverage"}]}')
            for name, expected in (("native-coverage", True), ("native", True), ("windows-x64-coverage", False),
                                   ("native-cov", False)):
                self.assertEqual(runner.has_preset(name), expected, name)
            with open(path, "w") as f:
                f.write('{"version": 3, "configurePresets": [{"name": "native"')
            self.assertFalse(runner.has_preset("native"), "a damaged file")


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
    # The quick cases (operators, a program's output, presets, the steps of a fault, Wine's sessions) first: a fault in their code then
    # fails in a second, before the fixture's project is built.
    suite = unittest.TestSuite()
    for case in (Operators, ProgramOutput, Presets, WindowsSteps, CoveredSteps, FaultOutcomes, Report, WineSessions, Fixture):
        suite.addTests(loader.loadTestsFromTestCase(case))
    return suite


if __name__ == "__main__":
    # The runner of planted faults needs only the first failure (KIV_FAIL_FAST, set by it).
    unittest.main(failfast=os.environ.get("KIV_FAIL_FAST") == "1")
