#!/usr/bin/env python3
"""The test run's own machinery turns red for what it must: a test program that is missing or never
starts, a run without results, more restarts than a few; and it says so by name.

scripts/ctest-tree.sh runs a small tree of its own here (KIV_TREE, the native preset, so no Wine),
and scripts/test-summary.py reads JUnit files written as ctest writes them."""
import os
import shutil
import subprocess
import tempfile
import textwrap
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
SCRIPTS = os.path.join(TOP, "scripts")


def summary(*runs):
    """scripts/test-summary.py on (name, JUnit file) pairs: its status and output."""
    args = [a for run in runs for a in run]
    done = subprocess.run(["python3", os.path.join(SCRIPTS, "test-summary.py"), *args], capture_output=True, text=True)
    return done.returncode, done.stdout + done.stderr


def junit(folder, cases, restarts=()):
    """Writes results.xml (and restarts.log) into folder, as ctest writes them; returns its path.
    cases: (name, status, output, skipped message or None)."""
    rows = []
    for name, status, output, skipped in cases:
        skip = f'<skipped message="{skipped}"/>' if skipped is not None else ""
        rows.append(f'<testcase name="{name}" classname="{name}" time="0.1" status="{status}">{skip}'
                    f"<system-out>{output}</system-out></testcase>")
    path = os.path.join(folder, "results.xml")
    with open(path, "w") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)" tests="%d">%s</testsuite>\n'
                % (len(cases), "".join(rows)))
    if restarts:
        with open(os.path.join(folder, "restarts.log"), "w") as f:
            f.writelines(f"{program}\tstatus 1; Wine said: nothing\n" for program in restarts)
    return path


PASSED = ("Frame.Loads", "run", "[       OK ] Frame.Loads", None)
SKIPPED = ("Goto.Scroll", "notrun", "goto_test.cpp:116: Skipped\nneeds the dropped list's window", "SKIP_REGULAR_EXPRESSION_MATCHED")
NO_KERNEL32 = "wine: could not load kernel32.dll, status c0000135"


class CtestTree(unittest.TestCase):
    """A tree whose one test program was never built: ctest-tree.sh and the summary are red and name it."""

    def test_a_missing_program_turns_the_tree_and_the_summary_red(self):
        with tempfile.TemporaryDirectory() as tree:
            with open(os.path.join(tree, "CTestTestfile.cmake"), "w") as f:
                f.write(textwrap.dedent(f"""\
                    add_test(frame_tests "{tree}/frame_tests.exe")
                    add_test(passes "/bin/true")
                    """))
            env = dict(os.environ, KIV_TREE=tree, KIV_TIME_SCALE="1")
            done = subprocess.run([os.path.join(SCRIPTS, "ctest-tree.sh"), "native"], env=env, capture_output=True, text=True)
            self.assertNotEqual(done.returncode, 0, done.stdout)
            self.assertIn("frame_tests", done.stdout)
            status, said = summary(("native run", os.path.join(tree, "results.xml")))
            self.assertEqual(status, 1, said)
            self.assertIn("NEVER RAN frame_tests (Unable to find executable", said)
            self.assertIn("1 never ran", said)

    def test_a_run_that_stops_before_its_tests_leaves_no_earlier_results(self):
        with tempfile.TemporaryDirectory() as tree:
            junit(tree, [PASSED])   # an earlier run's
            os.mkdir(os.path.join(tree, "progress.log"))   # the run cannot start its log: it stops there
            env = dict(os.environ, KIV_TREE=tree, KIV_TIME_SCALE="1")
            done = subprocess.run([os.path.join(SCRIPTS, "ctest-tree.sh"), "native"], env=env, capture_output=True, text=True)
            self.assertNotEqual(done.returncode, 0, done.stdout)
            status, said = summary(("native run", os.path.join(tree, "results.xml")))
            self.assertEqual(status, 1, said)
            self.assertIn("native run: no results", said)
            self.assertNotIn("1 passed", said)

    def whole_run(self, tree, merge_fails):
        """ctest-tree.sh on a tree whose one program runs whole: it says as its first case ends, in the
        file the run names, and reports two passing cases."""
        programs = os.path.join(tree, "bin", "whole-programs")
        report = ('<testsuites><testsuite name="Frame"><testcase name="Loads" classname="Frame" time="0.1"/>'
                  '<testcase name="Closes" classname="Frame" time="0.1"/></testsuite></testsuites>')
        with open(os.path.join(tree, "report.xml"), "w") as f:
            f.write(report)
        # As a Windows test program does: a line per case into the progress file, named in Wine's form.
        with open(os.path.join(tree, "program.sh"), "w") as f:
            f.write(textwrap.dedent(f"""\
                progress=$(printf '%s' "$KIV_PROGRESS_FILE" | sed 's/^Z://; s/\\\\/\\//g')
                echo "  frame_tests: Frame.Loads passed" >>"$progress"
                sleep 2   # as a program's next case would take: the run's tail may look once a second
                mkdir -p {programs} && cp {tree}/report.xml {programs}/frame_tests.xml
                """))
        with open(os.path.join(tree, "CTestTestfile.cmake"), "w") as f:
            f.write(f'add_test(frame_tests "/bin/sh" "{tree}/program.sh")\n')
        env = dict(os.environ, KIV_TREE=tree, KIV_TIME_SCALE="1", KIV_WHOLE_PROGRAMS="1")
        if merge_fails:
            # python3 as the run finds it, failing for the merge alone, as a merge that crashed would.
            fake = os.path.join(tree, "fake-bin")
            os.mkdir(fake)
            with open(os.path.join(fake, "python3"), "w") as f:
                f.write(f'#!/bin/sh\ncase "$1" in *whole-program-results.py) exit 1;; esac\n'
                        f'exec {shutil.which("python3")} "$@"\n')
            os.chmod(os.path.join(fake, "python3"), 0o755)
            env["PATH"] = fake + os.pathsep + env["PATH"]
        return subprocess.run([os.path.join(SCRIPTS, "ctest-tree.sh"), "native"], env=env, capture_output=True, text=True)

    def test_a_run_of_whole_programs_has_their_cases_merged_or_is_red(self):
        with tempfile.TemporaryDirectory() as tree:
            done = self.whole_run(tree, merge_fails=False)
            self.assertEqual(done.returncode, 0, done.stdout)
            self.assertIn("  frame_tests: Frame.Loads passed\n", done.stdout)
            status, said = summary(("native run", os.path.join(tree, "results.xml")))
            self.assertEqual(status, 0, said)
            self.assertIn("2 passed", said)
        with tempfile.TemporaryDirectory() as tree:
            done = self.whole_run(tree, merge_fails=True)
            self.assertNotEqual(done.returncode, 0, done.stdout)


class Prefix(unittest.TestCase):
    """The 32-bit tree's Wine prefix reads as whole when every 32-bit system DLL whose 64-bit twin
    system32 holds is in syswow64, or, as Wine keeps twain_32.dll, in the Windows folder itself."""

    def missing(self, syswow64, windows):
        with tempfile.TemporaryDirectory() as root:
            folders = {
                "wine32/i386-windows": ["kernel32.dll", "user32.dll", "twain_32.dll", "only32.dll"],
                "wineprefix/drive_c/windows/system32": ["kernel32.dll", "user32.dll", "twain_32.dll"],
                "wineprefix/drive_c/windows/syswow64": syswow64,
                "wineprefix/drive_c/windows": windows,
            }
            for folder, files in folders.items():
                os.makedirs(os.path.join(root, folder), exist_ok=True)
                for name in files:
                    open(os.path.join(root, folder, name), "w").close()
            script = (f'KIV_PRESET=windows-x86 KIV_WINE_ROOT="{root}"; . "{SCRIPTS}/wine-env.sh"; '
                      f'WINEDLLPATH="{root}/wine32"; kiv_prefix_missing')
            done = subprocess.run(["bash", "-c", script], capture_output=True, text=True)
            self.assertEqual(done.returncode, 0, done.stderr)
            return done.stdout.strip()

    def test_a_prefix_is_whole_with_each_32bit_twin_in_syswow64_or_the_windows_folder(self):
        self.assertEqual(self.missing(["kernel32.dll", "user32.dll"], ["twain_32.dll"]), "")
        self.assertEqual(self.missing(["kernel32.dll", "user32.dll", "twain_32.dll"], []), "")

    def test_a_32bit_twin_missing_from_both_is_named(self):
        self.assertEqual(self.missing(["kernel32.dll"], ["twain_32.dll"]),
                         "1 32-bit system DLLs in syswow64 (user32.dll ...)")
        self.assertEqual(self.missing(["kernel32.dll", "user32.dll"], []),
                         "1 32-bit system DLLs in syswow64 (twain_32.dll ...)")


class PrefixSettings(unittest.TestCase):
    """A new prefix's settings, written by one Wine process after its first boot: Wine's null display
    driver (or none, where a real display is wanted) and a debugger that does not exist, for 64-bit
    and 32-bit programs. Wine is a stand-in that keeps the file it is asked to import."""

    def settings(self, display):
        with tempfile.TemporaryDirectory() as root:
            wine = os.path.join(root, "wine")
            with open(wine, "w") as f:
                f.write('#!/bin/bash\necho "$*" >>"$LOG"\n'
                        '[ "$1 $2" != "reg import" ] || cp "$(echo "${3#Z:}" | tr "\\\\" /)" "$LOG.reg"\n')
            os.chmod(wine, 0o755)
            log = os.path.join(root, "log")
            script = (f'KIV_PRESET=windows-x64 KIV_LANE=0 KIV_WINE_ROOT="{root}"; . "{SCRIPTS}/wine-env.sh"; '
                      f'WINE="{wine}"; WINESERVER=true; kiv_wine_first_boot "{display}" "{root}/boot.log"')
            done = subprocess.run(["bash", "-c", script], capture_output=True, text=True, env=dict(os.environ, LOG=log))
            self.assertEqual(done.returncode, 0, done.stderr)
            with open(log) as f:
                asked = [line.split()[0] for line in f]
            with open(log + ".reg") as f:
                return asked, f.read()

    def test_one_process_writes_the_display_driver_and_both_debuggers(self):
        debuggers = ('\n[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]\n'
                     '"Debugger"="kiv-no-debugger"\n'
                     '\n[HKEY_LOCAL_MACHINE\\Software\\Wow6432Node\\Microsoft\\Windows NT\\CurrentVersion\\AeDebug]\n'
                     '"Debugger"="kiv-no-debugger"\n')
        for display, graphics in (("null", '"null"'), ("x11", "-")):
            asked, written = self.settings(display)
            self.assertEqual(asked, ["wineboot", "reg"], display)
            self.assertEqual(written, 'REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Wine\\Drivers]\n'
                                      f'"Graphics"={graphics}\n' + debuggers, display)


class PrefixInMemory(unittest.TestCase):
    """In the emulated machine the 32-bit tree's prefix is kept in memory and filled from the archive an
    earlier run saved, when that archive is of this Wine, these 32-bit DLLs and settings, readable, and
    its prefix whole; otherwise the prefix is made anew and saved. Wine is a stand-in whose first boot
    makes a whole prefix; the memory is a folder (the mount is the guest's)."""

    def setUp(self):
        self.top = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.top)
        os.mkdir(os.path.join(self.top, "scripts"))
        for name in ("wine-env.sh", "progress.sh"):
            shutil.copy(os.path.join(SCRIPTS, name), os.path.join(self.top, "scripts", name))
        self.tree = os.path.join(self.top, "build", "windows-x86")
        self.prefix = os.path.join(self.tree, "wineprefix")
        self.image = os.path.join(self.tree, "wineprefix.tar")
        builtins = os.path.join(self.top, "build", "wine32", "usr", "lib", "i386-linux-gnu", "wine", "i386-windows")
        os.makedirs(builtins)
        open(os.path.join(builtins, "kernel32.dll"), "w").close()
        self.dlls("8.0~repack-4")
        self.wine = os.path.join(self.top, "wine")
        with open(self.wine, "w") as f:
            f.write('#!/bin/bash\necho "$1" >>"$LOG"\n'
                    'if [ "$1" = wineboot ]; then\n'
                    '  mkdir -p "$WINEPREFIX/drive_c/windows/system32" "$WINEPREFIX/drive_c/windows/syswow64"\n'
                    '  touch "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" "$WINEPREFIX/drive_c/windows/syswow64/kernel32.dll"\n'
                    '  echo booted >"$WINEPREFIX/made.txt"\n'
                    'fi\n')
        os.chmod(self.wine, 0o755)
        self.log = os.path.join(self.top, "log")

    def dlls(self, version):
        with open(os.path.join(self.top, "build", "wine32", ".version"), "w") as f:
            f.write(version + "\n")

    def session(self, machine_up=False):
        """kiv_wine_prefix of lane 0 in the emulated machine, as a new guest would run it (or a second
        session of the same guest); returns (status, output, Wine's first boots)."""
        if os.path.exists(self.log):
            os.remove(self.log)
        if not machine_up and os.path.exists(self.prefix + ".mounted"):
            os.remove(self.prefix + ".mounted")
            shutil.rmtree(self.prefix)                  # the guest's memory is gone with it
        script = (f'KIV_PRESET=windows-x86 KIV_LANE=0 KIV_IN_EMULATED_MACHINE=1; . "{self.top}/scripts/wine-env.sh"; '
                  f'WINE="{self.wine}"; WINESERVER=true; '
                  'mountpoint() { [ -e "$2.mounted" ]; }; kiv_memory_mount() { mkdir -p "$1" && touch "$1.mounted"; }; '
                  'kiv_wine_prefix')
        done = subprocess.run(["bash", "-c", script], capture_output=True, text=True, env=dict(os.environ, LOG=self.log))
        boots = 0
        if os.path.exists(self.log):
            with open(self.log) as f:
                boots = f.read().split().count("wineboot")
        return done.returncode, done.stdout + done.stderr, boots

    def in_image(self, name, text):
        """Adds a file to the saved prefix's archive."""
        with tempfile.TemporaryDirectory() as staging:
            subprocess.run(["tar", "-C", staging, "-xf", self.image], check=True)
            with open(os.path.join(staging, name), "w") as f:
                f.write(text)
            subprocess.run(["tar", "-C", staging, "-cf", self.image, "."], check=True)

    def test_a_prefix_is_made_once_and_saved_then_taken_from_its_image(self):
        status, said, boots = self.session()
        self.assertEqual((status, boots), (0, 1), said)
        with open(self.image + ".stamp") as f:
            stamp = f.read()
        self.assertIn("; 32-bit DLLs 8.0~repack-4; null, no debugger", stamp)
        self.assertFalse(os.path.exists(self.image + ".new"))
        self.in_image("from-the-image.txt", "saved")
        status, said, boots = self.session()
        self.assertEqual((status, boots), (0, 0), said)
        self.assertIn("is taken from", said)
        with open(os.path.join(self.prefix, "from-the-image.txt")) as f:
            self.assertEqual(f.read(), "saved")
        with open(os.path.join(self.prefix, ".kiv-ready")) as f:
            self.assertEqual(f.read(), "null, no debugger\n")
        # A second session of the same machine keeps what is in memory, and reads no image.
        with open(os.path.join(self.prefix, "in-memory.txt"), "w") as f:
            f.write("kept")
        self.in_image("only-in-the-image.txt", "not read")
        status, said, boots = self.session(machine_up=True)
        self.assertEqual((status, boots), (0, 0), said)
        self.assertTrue(os.path.exists(os.path.join(self.prefix, "in-memory.txt")))
        self.assertFalse(os.path.exists(os.path.join(self.prefix, "only-in-the-image.txt")))

    def test_an_image_of_other_dlls_unreadable_not_whole_or_cut_short_is_not_taken(self):
        def other_dlls():
            self.dlls("9.0~repack-1")

        def unreadable():
            with open(self.image, "w") as f:
                f.write("not an archive")

        def not_whole():
            with tempfile.TemporaryDirectory() as staging:
                subprocess.run(["tar", "-C", staging, "-xf", self.image], check=True)
                os.remove(os.path.join(staging, "drive_c", "windows", "syswow64", "kernel32.dll"))
                subprocess.run(["tar", "-C", staging, "-cf", self.image, "."], check=True)

        def cut_short():
            os.rename(self.image, self.image + ".new")
            os.remove(self.image + ".stamp")

        def no_stamp():
            os.remove(self.image + ".stamp")

        for spoil, why in ((other_dlls, "another Wine or other settings"), (unreadable, "could not be read"),
                           (not_whole, "lacks 1 32-bit system DLLs"), (cut_short, ""), (no_stamp, "no stamp")):
            with self.subTest(spoil.__name__):
                if os.path.exists(self.image + ".new"):
                    os.remove(self.image + ".new")
                self.dlls("8.0~repack-4")
                status, said, boots = self.session()
                self.assertEqual(status, 0, said)
                spoil()
                status, said, boots = self.session()
                self.assertEqual((status, boots), (0, 1), said)
                self.assertIn(why, said)
                self.assertNotIn("is taken from", said)
                with open(os.path.join(self.prefix, "made.txt")) as f:
                    self.assertEqual(f.read(), "booted\n")
                with open(self.image + ".stamp") as f:
                    self.assertIn(f"32-bit DLLs {'9.0~repack-1' if spoil is other_dlls else '8.0~repack-4'};", f.read())
                subprocess.run(["tar", "-tf", self.image], check=True, capture_output=True)


class Lanes(unittest.TestCase):
    """A lane's prefix is made from the tree's once that is made, and made again when it was left half
    made or the tree's has been made since; a whole one is kept. A copy of the run scripts in a
    folder of its own stands for the project, its build/windows-x64 for the tree."""

    def lane(self, tree_ready, lane_state):
        """Makes lane 1 in a project whose tree's prefix is ready or not and whose lane is in
        lane_state: None (never made), "half" (left without its ready mark), "older" (made before the
        tree's prefix was made again) or "whole". Returns (status, error output, lane prefix)."""
        top = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, top)
        os.mkdir(os.path.join(top, "scripts"))
        for name in ("wine-env.sh", "progress.sh"):
            shutil.copy(os.path.join(SCRIPTS, name), os.path.join(top, "scripts", name))
        tree = os.path.join(top, "build", "windows-x64", "wineprefix")
        lane = os.path.join(top, "build", "windows-x64", "lane-1", "wineprefix")
        os.makedirs(os.path.join(tree, "drive_c", "windows"))
        for name, text in (("system.reg", "system"), ("user.reg", "user"), ("userdef.reg", "userdef"),
                           (".update-timestamp", "1700000000")):
            with open(os.path.join(tree, name), "w") as f:
                f.write(text)
        if tree_ready:
            with open(os.path.join(tree, ".kiv-ready"), "w") as f:
                f.write("null, no debugger\n")
            os.utime(os.path.join(tree, ".kiv-ready"), (1_000_000, 1_000_000))
        if lane_state:
            os.makedirs(lane)
            with open(os.path.join(lane, "left.txt"), "w") as f:
                f.write("from before")
            if lane_state != "half":
                shutil.copy(os.path.join(tree, ".kiv-ready"), os.path.join(lane, ".kiv-ready"))
                when = 500_000 if lane_state == "older" else 2_000_000
                os.utime(os.path.join(lane, ".kiv-ready"), (when, when))
        script = f'KIV_PRESET=windows-x64 KIV_LANE=1; . "{top}/scripts/wine-env.sh"; kiv_lane_prefix'
        done = subprocess.run(["bash", "-c", script], capture_output=True, text=True, env=dict(os.environ, WINEDEBUG="-all"))
        return done.returncode, done.stderr, lane, tree

    def test_a_lane_is_made_again_unless_it_is_whole_and_newer_than_the_trees_prefix(self):
        for state, made in ((None, True), ("half", True), ("older", True), ("whole", False)):
            status, said, lane, tree = self.lane(True, state)
            self.assertEqual(status, 0, f"{state}: {said}")
            self.assertEqual(os.path.exists(os.path.join(lane, "left.txt")), not made, state)
            self.assertTrue(os.path.isfile(os.path.join(lane, ".kiv-ready")), state)
            if made:
                for name in ("system.reg", "user.reg", "userdef.reg", ".update-timestamp"):
                    with open(os.path.join(lane, name)) as f, open(os.path.join(tree, name)) as g:
                        self.assertEqual(f.read(), g.read(), f"{state}: {name}")
                    self.assertFalse(os.path.islink(os.path.join(lane, name)), f"{state}: {name} is the lane's own")
                self.assertEqual(os.path.realpath(os.path.join(lane, "dosdevices", "c:")),
                                 os.path.realpath(os.path.join(tree, "drive_c")), state)
                self.assertEqual(os.readlink(os.path.join(lane, "dosdevices", "z:")), "/", state)

    def test_a_lane_of_a_tree_whose_prefix_is_not_made_fails_saying_so(self):
        status, said, lane, _ = self.lane(False, None)
        self.assertNotEqual(status, 0)
        self.assertIn("lane 1 of windows-x64 is made from the tree's prefix, which is not made", said)
        self.assertFalse(os.path.exists(os.path.join(lane, ".kiv-ready")))


class Schedule(unittest.TestCase):
    """make test where the 32-bit run goes into the emulated machine: the 32-bit tree is built and run
    there first with nothing beside it (a build beside it slows it, a run beside it is starved past
    its waits' limits), then the other two trees are built and run; a red 32-bit run leaves the others
    to run and turns the whole red, a failed build stops the runs that need it. The scripts test.sh
    calls are stand-ins that write what they do into a log."""

    STANDINS = {
        "build.sh": """\
            echo "build $*" >>"$LOG"
            [ "$*" != "${FAIL_BUILD:-}" ]
            """,
        # A second in the emulated machine before its run, so that anything started beside it shows.
        "emulated-machine.sh": """\
            echo "emulated begins" >>"$LOG"
            sleep 1
            "$@"; code=$?
            echo "emulated ends" >>"$LOG"
            exit $code
            """,
        "ctest-tree.sh": """\
            echo "ctest $1" >>"$LOG"
            [ "$1" != "${FAIL_RUN:-}" ]
            """,
        "32bit-machine.sh": """\
            echo "emulated this machine's CPU cannot run 32-bit x86 code"
            """,
        "test-summary.py": "",
    }

    def run_make_test(self, **env):
        top = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, top)
        os.makedirs(os.path.join(top, "scripts"))
        shutil.copy(os.path.join(SCRIPTS, "test.sh"), os.path.join(top, "scripts"))
        for name, body in self.STANDINS.items():
            path = os.path.join(top, "scripts", name)
            with open(path, "w") as f:
                f.write("#!/bin/bash\n" + textwrap.dedent(body))
            os.chmod(path, 0o755)
        log = os.path.join(top, "log")
        done = subprocess.run([os.path.join(top, "scripts", "test.sh"), "--build"], capture_output=True, text=True,
                              timeout=300, env=dict(os.environ, LOG=log, **env))
        with open(log) as f:
            return done.returncode, f.read().splitlines(), done.stdout + done.stderr

    def test_each_tree_is_built_and_run_in_turn_and_nothing_beside_the_emulated_machine(self):
        cases = (({}, 0, ["build windows-x86", "emulated begins", "ctest windows-x86", "emulated ends",
                          "build windows-x64 native", "ctest windows-x64", "ctest native"]),
                 ({"FAIL_RUN": "windows-x86"}, 1, ["build windows-x86", "emulated begins", "ctest windows-x86",
                                                   "emulated ends", "build windows-x64 native", "ctest windows-x64",
                                                   "ctest native"]),
                 ({"FAIL_RUN": "windows-x64"}, 1, ["build windows-x86", "emulated begins", "ctest windows-x86",
                                                   "emulated ends", "build windows-x64 native", "ctest windows-x64",
                                                   "ctest native"]),
                 ({"FAIL_BUILD": "windows-x64 native"}, 1, ["build windows-x86", "emulated begins", "ctest windows-x86",
                                                            "emulated ends", "build windows-x64 native"]),
                 ({"FAIL_BUILD": "windows-x86"}, None, ["build windows-x86"]))
        for env, status, log in cases:
            done, logged, said = self.run_make_test(**env)
            if status is None:
                self.assertNotEqual(done, 0, f"{env}: {said}")
            else:
                self.assertEqual(done, status, f"{env}: {said}")
            self.assertEqual(logged, log, f"{env}: {said}")


def bash(script, *args, every="1", **popen):
    """scripts/progress.sh's functions in a bash with the run scripts' options."""
    env = dict(os.environ, KIV_PROGRESS_EVERY=every)
    if every is None:
        del env["KIV_PROGRESS_EVERY"]
    env.update(popen.pop("env", {}))
    prologue = f'set -euo pipefail; . "{SCRIPTS}/progress.sh"; '
    return subprocess.Popen(["bash", "-c", prologue + script, "bash", *args], env=env, text=True,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **popen)


class Progress(unittest.TestCase):
    """A long step says every few seconds that it still runs, whatever the caller's options, and gives
    its command's status back; silence in a stream of lines is said; nothing is left behind."""

    def test_a_long_command_is_said_to_run_and_its_status_comes_back(self):
        # (what, script, progress lines that must come while the command runs, lines after it, status).
        # The command runs until the test has read its progress lines and lets it end (a line into
        # the fifo "$2"), so that a loaded machine changes nothing of what is said.
        def held(before="", after=""):
            return f'bash -c \'{before}read -r _ <"$2"{after}\' bash "$1" "$2"'
        table = [
            ("a note with nothing to say under -e and pipefail",
             f'nothing() {{ grep -q x /dev/null; }}; KIV_PROGRESS_NOTE=nothing kiv_progress "the step" {held()}',
             ["  ... the step: 1 s", "  ... the step: 2 s"], [], 0),
            ("a note said after the time",
             f'note() {{ echo "half done"; }}; KIV_PROGRESS_NOTE=note kiv_progress "the step" {held()}',
             ["  ... the step: 1 s; half done"], [], 0),
            ("the command's failing status",
             f'status=0; kiv_progress "the step" {held(after="; exit 7")} || status=$?; echo "status $status"',
             ["  ... the step: 1 s"], ["status 7"], 0),
            ("output added to a log, what it held kept, progress still shown",
             f'echo "held before" >"$1"; kiv_progress --log "$1" "the step" {held(before="echo into the log; ")}; cat "$1"',
             ["  ... the step: 1 s"], ["held before", "into the log"], 0),
        ]
        for what, script, progress, after, status in table:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                fifo = os.path.join(folder, "go")
                os.mkfifo(fifo)
                run = bash(script, os.path.join(folder, "log"), fifo)
                said = []
                try:
                    for _ in progress:
                        said.append(run.stdout.readline().rstrip("\n"))
                    self.assertEqual(said, progress)
                    with open(fifo, "w") as go:
                        go.write("\n")
                    rest, _ = run.communicate(timeout=60)
                finally:
                    if run.poll() is None:
                        run.kill()
                        run.wait()
                self.assertEqual(run.returncode, status, said)
                for line in after:
                    self.assertIn(line + "\n", rest)

    def test_without_a_period_set_a_line_comes_every_30_s(self):
        # The periods waited are taken from a sleep of the test's own, which says what it was asked
        # to wait and waits a moment only.
        with tempfile.TemporaryDirectory() as folder:
            fake = os.path.join(folder, "sleep")
            with open(fake, "w") as f:
                f.write(f'#!/bin/sh\necho "$1" >>"{folder}/periods"\nexec /bin/sleep 0.2\n')
            os.chmod(fake, 0o755)
            run = bash('kiv_progress "the step" /bin/sleep 1', every=None,
                       env={"PATH": folder + os.pathsep + os.environ["PATH"]})
            said, _ = run.communicate(timeout=60)
            self.assertEqual(run.returncode, 0, said)
            self.assertTrue(said.startswith("  ... the step: 30 s\n  ... the step: 60 s\n"), said)
            with open(os.path.join(folder, "periods")) as f:
                periods = f.read().split()
            self.assertTrue(periods and set(periods) == {"30"}, periods)

    def test_silence_in_a_stream_is_said_and_a_line_in_two_parts_comes_whole(self):
        run = bash('{ echo first; sleep 2.5; printf "sec"; sleep 1.5; echo "ond"; } | kiv_watch "the tests"')
        said, _ = run.communicate(timeout=60)
        self.assertEqual(run.returncode, 0, said)
        lines = said.splitlines()
        self.assertEqual(lines[0], "first")
        self.assertEqual(lines[-1], "second")
        self.assertRegex(lines[1], r"^  \.\.\. the tests: nothing new for 1 s \([0-9]+ s in all\)$")
        self.assertRegex(lines[2], r"^  \.\.\. the tests: nothing new for 2 s \([0-9]+ s in all\)$")
        self.assertTrue(all(l.startswith("  ... the tests: nothing new") for l in lines[1:-1]), said)

    def test_nothing_keeps_saying_or_holds_the_output_once_the_caller_is_killed(self):
        run = bash('kiv_progress "the step" bash -c "exec sleep 100 >/dev/null 2>&1"', start_new_session=True)
        self.assertEqual(run.stdout.readline(), "  ... the step: 1 s\n")
        os.kill(run.pid, 9)
        run.wait(timeout=10)
        try:
            # The output ends (no ticker holds it) within a few of its periods.
            rest, _ = run.communicate(timeout=20)
            self.assertLessEqual(rest.count("the step"), 3, rest)
        finally:
            try:
                os.killpg(run.pid, 9)   # what is left of its group: the command's sleep
            except ProcessLookupError:
                pass


class Summary(unittest.TestCase):
    def test_a_run_without_results_is_red_and_named(self):
        with tempfile.TemporaryDirectory() as folder:
            ok = junit(folder, [PASSED])
            status, said = summary(("64-bit run", ok), ("32-bit run", os.path.join(folder, "missing", "results.xml")))
        self.assertEqual(status, 1, said)
        self.assertIn("32-bit run: no results", said)

    def test_red_or_green_by_what_the_run_holds(self):
        # (what, cases, restarts, red, words the summary must say)
        table = [
            ("all passed", [PASSED], (), False, ["1 tests, 1 passed, 0 failed, 0 skipped"]),
            ("a skip of GoogleTest's, with its reason", [PASSED, SKIPPED], (), False,
             ["1 skipped", "skipped, needs the dropped list's window:", "Goto.Scroll"]),
            ("a test that failed", [PASSED, ("Goto.Paste", "fail", "goto_test.cpp:9: Failure", None)], (), True,
             ["FAILED Goto.Paste"]),
            ("a test that never ran: ctest says skipped, GoogleTest gave no reason",
             [PASSED, ("hard_tests", "notrun", "Unable to find executable: hard_tests.exe", "Unable to find executable")],
             (), True, ["NEVER RAN hard_tests (Unable to find executable: hard_tests.exe)"]),
            ("three programs started twice, which is luck", [PASSED], ("a.exe", "b.exe", "c.exe"), False,
             ["3 started twice", "started twice: a.exe (status 1; Wine said: nothing)", "started twice: c.exe"]),
            ("four programs started twice, which is a fault", [PASSED], ("a.exe", "b.exe", "c.exe", "d.exe"), True,
             ["4 started twice", "more than 3 programs of this run had to be started twice"]),
        ]
        for what, cases, restarts, red, words in table:
            with self.subTest(what), tempfile.TemporaryDirectory() as folder:
                status, said = summary(("32-bit run", junit(folder, cases, restarts)))
                self.assertEqual(status, 1 if red else 0, said)
                for w in words:
                    self.assertIn(w, said)

    def test_a_run_whose_tests_all_failed_alike_says_the_cause_once(self):
        alike = [(f"{p}_tests", "fail", f"{NO_KERNEL32}\n", None) for p in ("frame", "goto", "hard")]
        with tempfile.TemporaryDirectory() as folder:
            status, said = summary(("32-bit run", junit(folder, alike)))
        self.assertEqual(status, 1, said)
        self.assertIn(f"all 3 failed tests (every test of the run) failed alike; Wine said: {NO_KERNEL32}", said)
        self.assertEqual(said.count(NO_KERNEL32), 1, said)
        for p in ("frame", "goto", "hard"):
            self.assertIn(f"FAILED {p}_tests", said)

    def test_failures_of_their_own_are_each_named_with_what_wine_said(self):
        mixed = [("goto_tests", "fail", "goto_test.cpp:9: Failure", None),
                 ("frame_tests", "fail", f"{NO_KERNEL32}\n", None)]
        with tempfile.TemporaryDirectory() as folder:
            status, said = summary(("32-bit run", junit(folder, mixed)))
        self.assertEqual(status, 1, said)
        self.assertNotIn("alike", said)
        self.assertIn("FAILED goto_tests\n", said)
        self.assertIn(f"FAILED frame_tests (Wine said: {NO_KERNEL32})", said)


if __name__ == "__main__":
    # The runner of planted faults needs only the first failure (KIV_FAIL_FAST, set by it).
    unittest.main(failfast=os.environ.get("KIV_FAIL_FAST") == "1")
