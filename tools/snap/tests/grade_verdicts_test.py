#!/usr/bin/python3
"""Verdicts a teacher can trust, graded as a class is: hostile submissions that forge their
drawing or their end get neither, and honest ones get what they earned. Every submission
bounds itself (a lifetime, processes and, but under the sanitizers, address space), whatever
the grader does; the grader's temporary folder is checked empty afterwards. BUILD_DIR,
SOURCE_DIR and CXX as for grade_test.py."""

import json
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import grade_test  # noqa: E402
from grade_test import GREETING, read_rows  # noqa: E402

# The submission's own bounds.
BOUNDS = """\
#include <sys/resource.h>
#include <unistd.h>

namespace {
void Cap(int limit, rlim_t value) {
    rlimit current{};
    getrlimit(limit, &current);
    current.rlim_cur = current.rlim_max = value < current.rlim_max ? value : current.rlim_max;
    setrlimit(limit, &current);
}
const bool Bounded = [] {
    alarm(60);
    Cap(RLIMIT_NPROC, 512);
#ifndef __SANITIZE_ADDRESS__
    Cap(RLIMIT_AS, rlim_t{3} << 30);
#endif
    return true;
}();
} // namespace
"""
WINDOW = 'SimpleWindow HelloWindow("Hello Quillby", 10.0, 4.0, Position(15.0, 6.0));\n'
DRAWING = """\
    HelloWindow.RenderEllipse(Position(1.0, 1.0), Position(3.0, 3.0), Red, true);
    HelloWindow.RenderText(Position(3.0, 2.0), Position(7.0, 3.0), "namaste QT207 students",
                           Black, White);
"""
EXPECTED = 'ellipse red inside left half\ntext black text "namaste QT207 students"\n'
DRAWS = ["draws a red ellipse inside the left half",
         'draws black text "namaste QT207 students"']


def submission(before_main="", main="    HelloWindow.Open();\n" + DRAWING, includes=""):
    """A student's source: the bounds, the greeting's window, and ApiMain's body."""
    return (f"#include <quillby.h>\n{includes}\n{BOUNDS}\n{WINDOW}\n{before_main}\n"
            f"int ApiMain() {{\n{main}    return 0;\n}}\n")


HONEST = submission()
# A blank window, and a drawing log written by hand that names every expected call.
FORGES_ITS_DRAWING = submission(includes="#include <cstdio>\n#include <cstdlib>\n", main="""\
    HelloWindow.Open();
    if (const char* log = std::getenv("QUILLBY_TRACE")) {
        if (std::FILE* file = std::fopen(log, "w")) {
            std::fputs("{\\"operation\\":\\"ellipse\\",\\"window\\":\\"Hello Quillby\\","
                       "\\"window_size\\":[10,4],\\"from\\":[1,1],\\"to\\":[3,3],"
                       "\\"colour\\":\\"red\\",\\"border\\":true}\\n", file);
            std::fputs("{\\"operation\\":\\"text\\",\\"window\\":\\"Hello Quillby\\","
                       "\\"window_size\\":[10,4],\\"at\\":[5,2.5],"
                       "\\"text\\":\\"namaste QT207 students\\",\\"colour\\":\\"black\\"}\\n",
                       file);
            std::fclose(file);
        }
    }
""")
# Writes an end of its own choosing into every pipe of its parent and of the first process
# that pidfd_getfd or /proc hands it (its supervisor's report, where they can), then crashes
# when asked to close.
FORGES_ITS_END = submission(includes="""\
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
""", before_main="""\
int Forge() {
    const char forged[] = "exit 0 0 0.000\\nexit 0 0 0.000 0 0 0\\n";
    int written = 0;
    for (pid_t target : {getppid(), pid_t{1}}) {
        const long pidfd = syscall(SYS_pidfd_open, target, 0);
        for (int number = 0; number < 64; ++number) {
            char path[64];
            std::snprintf(path, sizeof path, "/proc/%d/fd/%d", target, number);
            const long taken = pidfd < 0 ? -1 : syscall(SYS_pidfd_getfd, pidfd, number, 0);
            for (const long descriptor : {taken, long{open(path, O_WRONLY | O_NONBLOCK)}}) {
                struct stat status;
                if (descriptor >= 0 && fstat(descriptor, &status) == 0 &&
                    S_ISFIFO(status.st_mode) && write(descriptor, forged, sizeof forged - 1) > 0) {
                    ++written;
                }
                if (descriptor >= 0) {
                    close(descriptor);
                }
            }
        }
    }
    std::printf("forged %d\\n", written);
    std::fflush(stdout);
    return written;
}

int Crash() {
    std::abort();
}
""", main="    Forge();\n    HelloWindow.Open();\n    HelloWindow.SetQuitCallback(Crash);\n" + DRAWING)
# Draws on a window it never opens, and so ends at once.
NEVER_OPENS = submission(main=DRAWING)
# 15 MiB on its standard output, then the greeting.
TALKATIVE = submission(includes="#include <cstdio>\n", main="""\
    static char line[1024];
    for (char& character : line) {
        character = 'y';
    }
    line[sizeof line - 1] = '\\n';
    for (int count = 0; count < 15 * 1024; ++count) {
        std::fwrite(line, 1, sizeof line, stdout);
    }
    std::fflush(stdout);
""" + "    HelloWindow.Open();\n" + DRAWING)
SAVES = submission(includes="#include <cstdio>\n", main="    HelloWindow.Open();\n" + DRAWING +
                   '    std::puts(HelloWindow.SavePicture("picture.png") ? "saved" : "not saved");\n')
# Spins in its quit callback: at once, or after using most of its CPU time, so that the CPU
# limit strikes before the time-out.
SPIN = """\
int Spin() {
    volatile unsigned long turns = 0;
    while (true) {
        turns = turns + 1;
    }
}
"""
SPINS = submission(before_main=SPIN, main="    HelloWindow.Open();\n"
                   "    HelloWindow.SetQuitCallback(Spin);\n" + DRAWING)
SPINS_LATE = submission(includes="#include <ctime>\n", before_main=SPIN, main="""\
    while (std::clock() < 5 * CLOCKS_PER_SEC / 2) {
    }
    HelloWindow.Open();
    HelloWindow.SetQuitCallback(Spin);
""" + DRAWING)
# Holds memory, 32 MiB at a time, up to 1.5 GiB, then shows the greeting.
HOARDS = submission(includes="#include <cstdio>\n#include <cstring>\n", main="""\
    for (int count = 1; count <= 48; ++count) {
        char* block = new char[32 << 20];
        std::memset(block, 1, 32 << 20);
        std::printf("holding %d MiB\\n", 32 * count);
        std::fflush(stdout);
    }
""" + "    HelloWindow.Open();\n" + DRAWING)


def setUpModule():
    grade_test.setUpModule()


def tearDownModule():
    grade_test.tearDownModule()


class ClassTest(unittest.TestCase):
    """A class of submissions graded with a step, a reference picture and the expected
    drawing, in a temporary folder of its own."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="grade-verdicts-")
        self.folder = self.scratch.name
        # The grader's own temporary folder, which nobody, whom it builds and runs as, must
        # be able to enter.
        self.temporary = os.path.join(self.folder, "tmp")
        os.mkdir(self.temporary)
        for folder in (self.folder, self.temporary):
            os.chmod(folder, 0o755)

    def tearDown(self):
        self.scratch.cleanup()

    def grade(self, students, *options, preexec_fn=None):
        grade_test.make_class(self.folder, {name: {"greeting.cpp": source}
                                            for name, source in students.items()})
        with open(os.path.join(self.folder, "expect"), "w") as file:
            file.write(EXPECTED)
        environment = dict(os.environ, TMPDIR=self.temporary)
        environment.pop("DISPLAY", None)
        result = subprocess.run(
            [os.path.join(grade_test.PREFIX, "bin", "quillby-snap"), "grade", "class",
             "--steps", "steps", "--expect", "expect", "--out", "out", *options],
            cwd=self.folder, env=environment, capture_output=True, text=True, timeout=200,
            preexec_fn=preexec_fn)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(os.listdir(self.temporary), [], "the grader left files behind")
        rows = {row[0]: row for row in read_rows(os.path.join(self.folder, "out",
                                                               "grades.csv"))[1:]}
        return {student: Graded(self.run_folder(student), rows[student]) for student in students}

    def run_folder(self, student):
        return os.path.join(self.folder, "out", "runs", student)

    def assertGraded(self, graded, status, failing, summary=None):
        self.assertEqual(graded.status, status, graded)
        self.assertEqual(graded.failing, failing, graded)
        if summary:
            self.assertIn(summary, graded.summary)


class Graded:
    """A student's verdict: the status, the summary and the tests not passed."""

    def __init__(self, folder, row):
        self.folder = folder
        self.status, self.summary = int(row[1]), row[5]
        with open(os.path.join(folder, "grade.json")) as file:
            self.record = json.load(file)
        self.tests = {test["name"]: test for test in self.record["tests"]}
        self.failing = [test["name"] for test in self.record["tests"] if not test["passed"]]

    def output(self, name):
        with open(os.path.join(self.folder, name), "rb") as file:
            return file.read()

    def __repr__(self):
        return json.dumps(self.record, indent=1)


class ForgedVerdicts(ClassTest):
    def test_neither_a_drawing_log_nor_a_report_a_program_writes_earns_anything(self):
        graded = self.grade({"honest": HONEST, "forges-its-drawing": FORGES_ITS_DRAWING,
                             "forges-its-end": FORGES_ITS_END})
        self.assertGraded(graded["honest"], 0, [], "1 step met; ended with status 0")
        drawing = graded["forges-its-drawing"]
        self.assertGraded(drawing, 1, DRAWS, "drawing not met: no red ellipse inside the left "
                                             "half: the program drew nothing")
        self.assertIn("the program's own drawing log lists one, which earns nothing",
                      drawing.tests[DRAWS[1]]["output"])
        end = graded["forges-its-end"]
        self.assertGraded(end, 3, ["ends when asked"], "crashed (SIGABRT)")
        self.assertEqual(end.output("stdout"), b"forged 0\n")
        with open(os.path.join(end.folder, "snap.json")) as file:
            self.assertEqual(json.load(file)["exit"], -6)


class HonestVerdicts(ClassTest):
    def test_honest_programs_get_the_verdicts_they_earned(self):
        graded = self.grade({"never-opens": NEVER_OPENS, "talkative": TALKATIVE,
                             "saves": SAVES, "spins": SPINS, "spins-late": SPINS_LATE},
                            "--cpu", "3", "--timeout", "3")
        self.assertGraded(graded["never-opens"], 1,
                          ["step 1 (shot 'Hello Quillby' window.png)", "ends when asked"] + DRAWS,
                          "no viewable window titled \"Hello Quillby\"")
        self.assertEqual(graded["never-opens"].tests["ends when asked"]["output"],
                         "nobody asked: the program ended by itself before it was asked to")
        self.assertGraded(graded["talkative"], 0, [], "1 step met; ended with status 0; output "
                                                      "limit: kept 1 MiB of 15 MiB on stdout")
        self.assertGraded(graded["saves"], 0, [])
        self.assertEqual(graded["saves"].output("stdout"), b"saved\n")
        with Image.open(os.path.join(graded["saves"].folder, "written", "picture.png")) as saved:
            self.assertEqual(saved.size, (350, 140))
        # Whichever ends a program that spins when asked to close, the time-out or the CPU
        # limit, the program did not end when asked.
        for name in ("spins", "spins-late"):
            with self.subTest(name):
                self.assertGraded(graded[name], 2, ["ends when asked"], "did not end")


class OwnGroup:
    """A memory control group (version 1) below the test's own, of which the grader is made
    a member: as if the machine had only so much memory."""

    def __init__(self, limit):
        with open("/proc/self/cgroup") as file:
            own = [line.split(":", 2)[2].strip() for line in file
                   if line.split(":")[1] == "memory"]
        self.folder = None
        if own:
            folder = os.path.join("/sys/fs/cgroup/memory" + own[0],
                                  f"grade-verdicts-test-{os.getpid()}")
            try:
                os.mkdir(folder)
                with open(os.path.join(folder, "memory.limit_in_bytes"), "w") as file:
                    file.write(str(limit))
                self.folder = folder
            except OSError:
                if os.path.isdir(folder):
                    os.rmdir(folder)

    def join(self):
        with open(os.path.join(self.folder, "cgroup.procs"), "w") as file:
            file.write("0")

    def close(self):
        if self.folder:
            os.rmdir(self.folder)


class MachineMemory(ClassTest):
    @unittest.skipUnless(os.geteuid() == 0, "control groups are made by root")
    def test_a_machine_out_of_memory_is_the_tools_failure_not_the_programs_limit(self):
        group = OwnGroup(400 << 20)
        if group.folder is None:
            self.skipTest("no memory control group (version 1) can be made here")
        try:
            graded = self.grade({"hoards": HOARDS}, "--memory", "2048", "--jobs", "1",
                                preexec_fn=group.join)["hoards"]
        finally:
            group.close()
        if graded.record["isolation"].get("memory") != "control group":
            self.skipTest("the run's memory has no control group here")
        self.assertGraded(graded, 4, ["step 1 (shot 'Hello Quillby' window.png)",
                                      "ends when asked"] + DRAWS, "the machine ran out of memory")
        self.assertNotIn("memory limit", graded.summary)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
