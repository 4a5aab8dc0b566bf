#!/usr/bin/python3
"""The supervisor out of the program's reach at each level that contains it: a hostile
program that traces it, reads or writes its memory, takes its descriptors or opens its /proc
files is refused by the kernel, and its run ends at once with the program's own verdict. The
program's own processes stay its to trace: LeakSanitizer still stops its threads. The
levels are made with the kernel's own mechanisms (levels_test's fixtures: a masked /proc, a
seccomp filter as Docker's), which need root. Every program bounds itself; every run is
bounded from outside too."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from levels_test import bounded, under_docker_seccomp, with_masked_proc  # noqa: E402

SNAP = os.environ["SNAP"]
ENVIRONMENT = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
PROBE = os.path.join(HERE, "reaches_supervisor.cpp")
# What the kernel answers each reach: ptrace, process_vm_readv/writev and pidfd_getfd say
# EPERM, the /proc files EACCES.
REFUSALS = {
    "ptrace seize the supervisor": "EPERM",
    "ptrace attach the supervisor": "EPERM",
    "read the supervisor's memory": "EPERM",
    "write the supervisor's memory": "EPERM",
    "take the supervisor's descriptor": "EPERM",
    "open the supervisor's memory file": "EACCES",
    "list the supervisor's descriptors": "EACCES",
}
# A thread still running at the end, and a block of memory that no pointer holds then.
LEAKS = r"""#include <cstdio>
#include <cstdlib>
#include <thread>
#include <unistd.h>
void* held;
__attribute__((noinline)) void Leak() {
    held = std::malloc(77);
    held = nullptr;
}
int main() {
    alarm(20);
    std::thread([] {
        std::puts("a thread");
        std::fflush(stdout);
        pause();
    }).detach();
    sleep(1);
    Leak();
    return 0;
}
"""


def levels():
    """Each level that contains the program, and the fixture that leaves the tool that level
    here."""
    return [("full", ([], bounded, None)),
            ("shared-proc", with_masked_proc()),
            ("container", under_docker_seccomp())]


@unittest.skipUnless(os.geteuid() == 0, "the levels below the full sandbox are made as root")
class Supervisor(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="supervisor-reach-")
        os.chmod(cls.scratch, 0o755)
        cls.programs = {}
        for name, options, source in (("probe", [], PROBE), ("leaks", ["-O0", "-fsanitize=address"],
                                                             None)):
            folder = os.path.join(cls.scratch, name)
            os.mkdir(folder, 0o755)
            if source is None:
                source = os.path.join(folder, name + ".cpp")
                with open(source, "w") as file:
                    file.write(LEAKS)
            program = cls.programs[name] = os.path.join(folder, name)
            built = subprocess.run(["c++", "-O1", *options, source, "-o", program],
                                   capture_output=True, text=True, timeout=120)
            if built.returncode != 0:
                raise unittest.SkipTest(f"c++ {' '.join(options)} fails here: {built.stderr}")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def run_at(self, fixture, program):
        """The tool's summary, its record and the program's output, run within the fixture."""
        prefix, prepare, leftover = fixture
        out = tempfile.mkdtemp(prefix="out-", dir=self.scratch)
        try:
            result = subprocess.run(prefix + [SNAP, "--timeout", "10", "--out", out, "--",
                                              program], env=ENVIRONMENT, capture_output=True,
                                    text=True, timeout=90, preexec_fn=prepare)
        finally:
            if leftover:
                os.rmdir(leftover)
        with open(os.path.join(out, "snap.json")) as file:
            record = json.load(file)
        said = {}
        for stream in ("stdout", "stderr"):
            with open(os.path.join(out, stream), errors="replace") as file:
                said[stream] = file.read()
        return result, record, said

    def test_the_supervisor_is_refused_to_a_program_that_reaches_for_it(self):
        for level, fixture in levels():
            with self.subTest(level):
                result, record, said = self.run_at(fixture, self.programs["probe"])
                self.assertEqual(record["isolation"]["level"], level, result.stderr)
                lines = dict(line.split(": ", 1) for line in said["stdout"].splitlines()
                             if ": " in line)
                self.assertEqual({name: lines.get(name) for name in REFUSALS},
                                 {name: f"refused ({errno})" for name, errno in REFUSALS.items()},
                                 said["stdout"])
                # Ended by itself, with its own verdict: never held up to the time-out.
                self.assertEqual((result.returncode, record["summary"]),
                                 (0, "0 steps met; ended with status 0"), result.stdout)
                self.assertEqual(record["measured"]["killed at the end"], 0)

    def test_leak_sanitizer_still_stops_the_programs_own_threads(self):
        for level, fixture in levels()[:2]:  # container mode runs it without the leak check
            with self.subTest(level):
                result, record, said = self.run_at(fixture, self.programs["leaks"])
                if "the tool cannot bound this program's memory here" in result.stdout:
                    self.skipTest(result.stdout.strip())
                self.assertEqual(record["isolation"]["level"], level, result.stderr)
                self.assertIn("a thread", said["stdout"])
                self.assertIn("LeakSanitizer: detected memory leaks", said["stderr"])
                self.assertIn("77 byte(s)", said["stderr"])
                self.assertNotIn("LeakSanitizer has encountered a fatal error", said["stderr"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
