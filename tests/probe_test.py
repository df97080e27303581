#!/usr/bin/env python3
"""The probe that decides where 32-bit programs run (scripts/runs_32bit_code.c, through
scripts/32bit-machine.sh) answers "cannot run" whenever its child does not come back from 32-bit code:
killed by a signal at the switch, as on a CPU that faults on 32-bit code, or unable to set it up.

Such a machine is simulated on any machine: tests/support/probe_fault.c, loaded with LD_PRELOAD, makes
the child's 32-bit code page unusable or kills the child. (That the probe answers "runs" where 32-bit
code runs is checked by the 32-bit tree's test machine.the_probe_finds_that_32bit_code_runs_here,
which runs only there.)"""
import os
import signal
import subprocess
import tempfile
import unittest

TOP = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))


class Probe(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.TemporaryDirectory()
        cls.probe = os.path.join(cls.folder.name, "runs_32bit_code")
        cls.fault = os.path.join(cls.folder.name, "probe_fault.so")
        subprocess.run(["cc", "-O2", "-o", cls.probe, os.path.join(TOP, "scripts", "runs_32bit_code.c")], check=True)
        subprocess.run(["cc", "-O2", "-shared", "-fPIC", "-o", cls.fault, os.path.join(TOP, "tests", "support", "probe_fault.c"),
                        "-ldl"], check=True)

    @classmethod
    def tearDownClass(cls):
        cls.folder.cleanup()

    def faulty(self, fault):
        env = {k: v for k, v in os.environ.items() if not k.startswith("KIV_")}
        env.update(LD_PRELOAD=self.fault, KIV_PROBE_FAULT=fault)
        return env

    def test_a_child_that_does_not_come_back_means_cannot_run(self):
        table = [
            ("the 32-bit code faults (SIGSEGV at the switch)", "noexec"),
            ("the child is killed by SIGILL", str(int(signal.SIGILL))),
            ("the child is killed by SIGBUS", str(int(signal.SIGBUS))),
            ("the child is killed by SIGKILL", str(int(signal.SIGKILL))),
            ("the child cannot map its pages below 4 GB", "nomap"),
        ]
        for what, fault in table:
            with self.subTest(what):
                done = subprocess.run([self.probe], env=self.faulty(fault), capture_output=True, text=True, timeout=60)
                self.assertEqual((done.returncode, done.stdout), (1, "no\n"))

    def test_the_machine_script_then_sends_32bit_programs_into_the_emulated_machine(self):
        env = self.faulty("noexec")
        done = subprocess.run([os.path.join(TOP, "scripts", "32bit-machine.sh")], env=env, capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(done.returncode, 0, done.stderr)
        self.assertEqual(done.stdout, "emulated this machine's CPU cannot run 32-bit x86 code\n")


if __name__ == "__main__":
    unittest.main()
