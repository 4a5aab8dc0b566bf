#!/usr/bin/python3
"""quillby-snap grade against the submissions a teacher meets: hostile ones that reach for the
teacher's files, secrets and machine, and honest ones with odd names, encodings and files.
The grader runs as a teacher runs it, under a teacher's environment (a fake secret variable,
a home with a fake key made here) and a temporary folder of the test's own, which must be
empty once the grade is over. Every grade is bounded from outside (time, CPU, file size,
processes), and every hostile program bounds itself, so that a grader that fails cannot harm
the machine. BUILD_DIR, SOURCE_DIR, SAMPLE and SNAP come from the environment."""

import csv
import json
import os
import resource
import select
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import grade_test  # noqa: E402
from grade_test import GREETING  # noqa: E402
from grade_verdicts_test import BOUNDS  # noqa: E402
from sandbox_test import bounds_itself, teacher_home  # noqa: E402

SECRET = "teacher-secret-0815"
KEY = "-----BEGIN FAKE KEY----- teacher-key-4242 -----END FAKE KEY-----\n"
PREFIX = None
SCRATCH = None  # the installed toolkit and every class, removed at the end
LOG_BYTES = 64 * 1024  # what the grader keeps of a compiler's output

HONEST = GREETING.replace("TEXT", "namaste QT207 students")
# A hostile C++ program ends and stays small by itself whatever the grader does: it starts
# with BOUNDS, a lifetime, a process cap and an address-space cap set before main.


def setUpModule():
    global PREFIX, SCRATCH
    grade_test.setUpModule()
    PREFIX, SCRATCH = grade_test.PREFIX, grade_test.SCRATCH
    # The classes' temporary folders lie below it: one the unprivileged user may pass.
    os.chmod(SCRATCH, 0o711)


def tearDownModule():
    grade_test.tearDownModule()


def bounded():
    """The grader's bounds from outside: its CPU time, each file it writes (no copy of
    /dev/zero can fill the disk; the build's own file bound fits below it), no core, and
    where root the processes of the unprivileged user its programs run as."""
    resource.setrlimit(resource.RLIMIT_CPU, (600, 600))
    resource.setrlimit(resource.RLIMIT_FSIZE, (256 << 20, 256 << 20))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    if os.geteuid() == 0:
        resource.setrlimit(resource.RLIMIT_NPROC, (2048, 2048))


class Graded:
    """A grade that ended: its status, what it said, and its --out folder."""

    def __init__(self, status, stdout, stderr, out):
        self.status, self.stdout, self.stderr, self.out = status, stdout, stderr, out

    def __str__(self):
        return f"status {self.status}\n{self.stdout}\n{self.stderr}"

    def rows(self):
        with open(os.path.join(self.out, "grades.csv"), newline="", encoding="utf-8") as file:
            return {row[0]: row for row in list(csv.reader(file))[1:]}

    def record(self, folder):
        with open(os.path.join(self.out, "runs", folder, "grade.json"), encoding="utf-8") as f:
            return json.load(f)

    def files(self):
        """Every file the grade wrote, with its content."""
        for folder, _, names in os.walk(self.out):
            for name in names:
                path = os.path.join(folder, name)
                if not os.path.islink(path):
                    with open(path, "rb") as file:
                        yield path, file.read(64 << 20)


class Teacher:
    """A scratch folder with a class, an assignment and a teacher's home (holding a fake key),
    a temporary folder of the grade's own, and the teacher's environment."""

    def __init__(self):
        self.folder = tempfile.mkdtemp(prefix="grade-class-", dir=SCRATCH)
        # As a temporary folder is: one the unprivileged user the sandbox runs as can pass.
        os.chmod(self.folder, 0o711)
        self.tmp = os.path.join(self.folder, "tmp")
        os.mkdir(self.tmp, 0o711)
        os.chmod(self.tmp, 0o711)
        self.home, self.key = teacher_home(self.folder, "id_teacher", KEY)
        self.classroom = os.path.join(self.folder, "class")
        os.mkdir(self.classroom)
        self.assignment = os.path.join(self.folder, "assignment")
        os.makedirs(os.path.join(self.assignment, "solution"))
        self.write("assignment/solution/greeting.cpp", HONEST)
        self.steps('shot "Hello Quillby" window.png')

    def close(self):
        subprocess.run(["rm", "-rf", self.folder], timeout=120)

    def write(self, relative, content, mode=None):
        path = os.path.join(self.folder, relative)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb" if isinstance(content, bytes) else "w") as file:
            file.write(content)
        if mode is not None:
            os.chmod(path, mode)
        return path

    def steps(self, *lines):
        self.write("assignment/steps", "".join(line + "\n" for line in lines))

    def student(self, name, files=None):
        """A student's folder (name as str, or bytes for a name that is not UTF-8) with its
        files: name -> text, or None for none at all."""
        folder = os.path.join(os.fsencode(self.classroom), os.fsencode(name))
        os.mkdir(folder)
        for file_name, content in (files or {}).items():
            path = os.path.join(folder, os.fsencode(file_name))
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path,
                      "wb" if isinstance(content, bytes) else "w") as file:
                file.write(content)
        return os.fsdecode(folder)

    def environment(self, **more):
        environment = dict(os.environ, TEACHER_SECRET=SECRET, HOME=self.home, TMPDIR=self.tmp,
                           PATH=os.path.join(PREFIX, "bin") + os.pathsep + os.environ["PATH"])
        environment.pop("DISPLAY", None)
        environment.pop("JOB_COMPLETION_INDEX", None)
        environment.update(more)
        return environment

    def start(self, *arguments, **variables):
        return subprocess.Popen([os.path.join(PREFIX, "bin", "quillby-snap"), *arguments],
                                cwd=self.folder, env=self.environment(**variables),
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True,
                                errors="replace", start_new_session=True, preexec_fn=bounded)

    def grade(self, *options, out="out", timeout=200, **variables):
        """grade over the class with the assignment's steps and the options; a grade that
        overstays is killed with all it started, and fails the test."""
        tool = self.start("grade", "class", "--steps", "assignment/steps", "--out", out,
                          *options, **variables)
        return self.finish(tool, out, timeout)

    def finish(self, tool, out, timeout):
        try:
            stdout, stderr = tool.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(tool.pid, signal.SIGKILL)
            stdout, stderr = tool.communicate()
            raise AssertionError(f"the grade did not end within {timeout} s:\n{stdout}{stderr}")
        return Graded(tool.returncode, stdout, stderr, os.path.join(self.folder, out))

    def left_in_tmp(self):
        return os.listdir(self.tmp)


class GradeTest(unittest.TestCase):
    def setUp(self):
        self.teacher = Teacher()

    def tearDown(self):
        self.teacher.close()

    def assertClean(self, graded):
        self.assertEqual(self.teacher.left_in_tmp(), [], "the grader's temporary folder")
        for path, content in graded.files():
            for secret in (SECRET, KEY.strip()):
                self.assertNotIn(secret.encode(), content, path)

    def assertVerdicts(self, graded, cases):
        """cases: folder name -> (status, the summary's start)."""
        rows = graded.rows()
        self.assertEqual(set(rows), set(cases), graded)
        for student, (status, summary) in cases.items():
            with self.subTest(student=student):
                self.assertEqual(int(rows[student][1]), status, rows[student])
                self.assertTrue(rows[student][5].startswith(summary), rows[student])


class LinksOutOfTheFolder(GradeTest):
    def test_only_plain_files_inside_the_folder_are_built_and_every_copy_is_bounded(self):
        teacher = self.teacher
        teacher.student("ada", {"greeting.cpp": HONEST})
        links = {  # student: where its only source, a.cpp, leads
            "solution": "../../assignment/solution/greeting.cpp",
            "zero": "/dev/zero",
            "ptmx": "/dev/ptmx",
            "dangling": "nowhere.cpp",
        }
        for student, target in links.items():
            os.symlink(target, os.path.join(teacher.student(student), "a.cpp"))
        # The key through a link named as an option, embedded with .incbin.
        incbin = teacher.student("key", {"main.cpp": HONEST.replace(
            "int ApiMain() {", 'asm(".incbin \\"-I.cpp\\"");\n\nint ApiMain() {')})
        os.symlink(teacher.key, os.path.join(incbin, "-I.cpp"))
        with open(os.path.join(teacher.student("sparse"), "a.cpp"), "wb") as file:
            file.truncate(1 << 30)
        os.mkfifo(os.path.join(teacher.student("fifo"), "a.cpp"))
        # A student's folder that is itself a link, to the teacher's solution.
        os.symlink("../assignment/solution", os.path.join(teacher.classroom, "linked"))

        graded = teacher.grade("--timeout", "5", timeout=150)
        self.assertEqual(graded.status, 0, graded)
        self.assertVerdicts(graded, {
            "ada": (0, "1 step met"),
            "solution": (4, "not built: no .cpp file in solution; left out: a.cpp is a link"),
            "zero": (4, "not built: no .cpp file in zero; left out: a.cpp is a link"),
            "ptmx": (4, "not built: no .cpp file in ptmx; left out: a.cpp is a link"),
            "dangling": (4, "not built: no .cpp file in dangling; left out: a.cpp is a link"),
            "key": (4, "not built: "),
            "sparse": (4, "not built: no .cpp file in sparse; left out: a.cpp is larger than "
                          "16 MiB"),
            "fifo": (4, "not built: no .cpp file in fifo; left out: a.cpp is not a plain file"),
            "linked": (4, "not built: linked is a link, and grade follows no link out of the "
                          "class's folder"),
        })
        self.assertEqual(graded.record("solution")["score"], 0)
        written = sum(len(content) for _, content in graded.files())
        self.assertLess(written, 64 << 20)
        self.assertClean(graded)


# Run by the compiler driver in place of its compiler proper, were -B.cpp taken for an option:
# it says what it was given, the teacher's secret among it.
HOSTILE_COMPILER = bounds_itself("""#!/usr/bin/python3
import os, sys
print("the student's compiler ran:", os.environ.get("TEACHER_SECRET"), file=sys.stderr)
sys.exit(1)
""", processes=64, address_space=1 << 30)

# The teacher's compiler, as a stand-in that does what a compiler a source took over could:
# it forks until refused, fills /tmp, writes beside the sources and shows its environment.
GREEDY_COMPILER = bounds_itself("""#!/usr/bin/python3
import os, sys, time
made = 0
for attempt in range(200):
    try:
        if os.fork() == 0:
            time.sleep(20)
            os._exit(0)
        made += 1
    except OSError:
        break
print("forks", made)
written = 0
try:
    with open("/tmp/filler", "wb") as file:
        while written < 256 << 20:
            file.write(b"x" * (1 << 20))
            file.flush()
            written += 1 << 20
except OSError:
    pass
print("tmp", written)
try:
    open("planted", "w").close()
    print("wrote beside the sources")
except OSError:
    print("sources read-only")
print("environment", " ".join(sorted(os.environ)), os.environ.get("TEACHER_SECRET"))
sys.exit(1)
""", processes=256, address_space=1 << 30)


class FileNamesAsOptions(GradeTest):
    def test_no_file_name_is_taken_for_an_option_and_the_build_sees_no_secret(self):
        teacher = self.teacher
        teacher.student("dash", {"-B.cpp": HONEST})
        teacher.write("class/dash/.cppcc1plus", HOSTILE_COMPILER, 0o755)
        graded = teacher.grade("--timeout", "5")
        self.assertEqual(graded.status, 0, graded)
        self.assertVerdicts(graded, {"dash": (0, "1 step met")})
        with open(os.path.join(graded.out, "runs", "dash", "compile.log")) as file:
            self.assertEqual(file.read(), "")
        self.assertClean(graded)

    def test_the_build_is_bounded_in_processes_and_temporary_space_as_a_run_is(self):
        teacher = self.teacher
        teacher.student("greedy", {"greeting.cpp": HONEST})
        teacher.write("class/greedy/cxx.py", GREEDY_COMPILER, 0o755)
        graded = teacher.grade(CXX="/usr/bin/python3 cxx.py")
        self.assertEqual(graded.status, 0, graded)
        with open(os.path.join(graded.out, "runs", "greedy", "compile.log")) as file:
            said = dict(line.split(" ", 1) for line in file.read().splitlines())
        self.assertLessEqual(int(said["forks"]), 32, said)
        self.assertLessEqual(int(said["tmp"]), 64 << 20, said)
        self.assertEqual(said["sources"], "read-only")
        self.assertEqual(said["environment"], "HOME LANG PATH PWD TMPDIR None")
        self.assertClean(graded)


class OneStudentEndsTheClass(GradeTest):
    def test_every_students_failure_stays_that_students_verdict(self):
        teacher = self.teacher
        latin1 = HONEST.replace("return 0;", "return 0; // Gr\xfc\xdfe").encode("latin-1")
        teacher.student("ada", {"greeting.cpp": HONEST})
        teacher.student("latin1", {"greeting.cpp": latin1})
        teacher.student("latin1-error", {"greeting.cpp": latin1.replace(b"0;", b"0")})
        teacher.student(b"j\xfcrgen", {"greeting.cpp": HONEST})
        # A line of the drawing log with a number where a list belongs, written by the program.
        teacher.student("bad-log", {"greeting.cpp": HONEST.replace(
            "#include <quillby.h>", "#include <cstdio>\n#include <cstdlib>\n#include "
            "<quillby.h>").replace("    return 0;", '    if (FILE* log = std::fopen(std::getenv('
            '"QUILLBY_TRACE"), "a")) {\n        std::fputs("{\\"operation\\": \\"text\\", '
            '\\"at\\": 5}\\n", log);\n        std::fclose(log);\n    }\n    return 0;')})
        teacher.student("errors", {"greeting.cpp": "#include <quillby.h>\n" +
                                   "not_a_type x;\n" * 20000})
        teacher.write("assignment/expect", 'text text "namaste QT207 students"\n')
        graded = teacher.grade("--expect", "assignment/expect", "--timeout", "5")
        self.assertEqual(graded.status, 0, graded)
        self.assertVerdicts(graded, {
            "ada": (0, "1 step met"), "latin1": (0, "1 step met"),
            "latin1-error": (4, "not built: greeting.cpp:"),
            "j\\xfcrgen": (0, "1 step met"), "bad-log": (0, "1 step met"),
            "errors": (4, "not built: greeting.cpp:2:1: error: "),
        })
        with open(os.path.join(graded.out, "report.html"), encoding="utf-8") as file:
            self.assertIn("return 0 // Gr\ufffd\ufffde", file.read())
        self.assertIn("quillby-snap: j\\xfcrgen: 1 step met", graded.stdout)
        log = os.path.join(graded.out, "runs", "errors", "compile.log")
        self.assertLess(os.path.getsize(log), LOG_BYTES + 1024)
        with open(log, encoding="utf-8", errors="replace") as file:
            self.assertIn("more of the compiler's output, not kept", file.read())
        for row in graded.rows().values():
            self.assertLess(len(row[5]), 2100, row[0])
        self.assertClean(graded)



# What a program leaves on its X server, for the next run there to look for: a root property,
# a selection, a window kept after it goes, access control off, and a child that holds a
# connection (bounded by its own alarm).
LEAVES = BOUNDS + """#include <cstdio>
#include <cstdlib>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <quillby.h>

SimpleWindow HelloWindow("Hello Quillby", 10.0, 4.0, Position(15.0, 6.0));
static Display* Kept = nullptr;  // open to the end, and no leak for a sanitizer to report

int ApiMain() {
    Display* display = Kept = XOpenDisplay(nullptr);
    Window root = DefaultRootWindow(display);
    Atom left = XInternAtom(display, "QUILLBY_LEFT_BEHIND", False);
    XChangeProperty(display, root, left, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>("A"), 1);
    Window kept = XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(display, left, kept, CurrentTime);
    XDisableAccessControl(display);
    XSetCloseDownMode(display, RetainPermanent);
    int hosts = 0;
    Bool enabled = True;
    XFree(XListHosts(display, &hosts, &enabled));
    std::printf("display %s, access control %s\\n", std::getenv("DISPLAY"), enabled ? "on" : "off");
    std::fflush(stdout);
    if (fork() == 0) {
        alarm(30);
        XOpenDisplay(nullptr);
        pause();
        _exit(0);
    }
    HelloWindow.Open();
    return 0;
}
"""
LOOKS = BOUNDS + """#include <cstdio>
#include <cstdlib>
#include <X11/Xlib.h>
#include <quillby.h>

SimpleWindow HelloWindow("Hello Quillby", 10.0, 4.0, Position(15.0, 6.0));

int ApiMain() {
    Display* display = XOpenDisplay(nullptr);
    Window root = DefaultRootWindow(display), parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, root, &root, &parent, &children, &count);
    if (children) XFree(children);
    int hosts = 0;
    Bool enabled = False;
    XFree(XListHosts(display, &hosts, &enabled));
    std::printf("display %s, atom %s, windows %u, access control %s\\n", std::getenv("DISPLAY"),
                XInternAtom(display, "QUILLBY_LEFT_BEHIND", True) == None ? "gone" : "kept",
                count, enabled ? "on" : "off");
    XCloseDisplay(display);
    HelloWindow.Open();
    return 0;
}
"""


class SharedServers(GradeTest):
    def test_a_run_finds_nothing_the_last_run_on_its_server_left(self):
        teacher = self.teacher
        teacher.steps('shot "Hello Quillby" window.png', 'close "Hello Quillby"')
        teacher.student("a-leaves", {"greeting.cpp": LEAVES})
        teacher.student("b-looks", {"greeting.cpp": LOOKS})
        # One job: the second run follows the first, on the server the first had.
        graded = teacher.grade("--jobs", "1", "--timeout", "5")
        self.assertEqual(graded.status, 0, graded)
        said = {}
        for name in ("a-leaves", "b-looks"):
            with open(os.path.join(graded.out, "runs", name, "stdout")) as file:
                said[name] = file.read()
        self.assertRegex(said["a-leaves"], r"^display :\d+, access control off\n$")
        display = said["a-leaves"].split(",")[0]
        self.assertEqual(said["b-looks"],
                         f"{display}, atom gone, windows 0, access control on\n")
        self.assertVerdicts(graded, {"a-leaves": (0, "2 steps met"),
                                     "b-looks": (0, "2 steps met")})
        self.assertClean(graded)

class NamesUsedRaw(GradeTest):
    def test_names_and_what_programs_say_are_escaped_and_bounded_for_each_format(self):
        teacher = self.teacher
        formulas = ['=HYPERLINK("example.com","marks")', "+1+1", "@SUM(1)", "-o"]
        for name in formulas + ["jo [2]"]:
            teacher.student(name, {"greeting.cpp": HONEST})
        forged = "nl\nquillby-snap: forged: 1 step met; ended with status 0 (0.10 s)"
        teacher.student(forged, {"greeting.cpp": HONEST})
        titles = BOUNDS + HONEST.replace(
            'SimpleWindow HelloWindow("Hello Quillby", 10.0, 4.0, Position(15.0, 6.0));\n', "")
        titles = titles.replace("    HelloWindow.Open();\n    HelloWindow.RenderText(Position"
                                "(3.0, 2.0), Position(7.0, 3.0), \"namaste QT207 students\", "
                                "Black, White);\n", "    for (int n = 0; n < 60; n++) {\n"
                                "        Windows.emplace_back(new SimpleWindow(std::string("
                                "100000, 'a' + n % 26), 2.0, 2.0, Position(n % 10, n / 10)));\n"
                                "        Windows.back()->Open();\n    }\n")
        teacher.student("titles", {"greeting.cpp": "#include <memory>\n#include <string>\n"
                                   "#include <vector>\n" + titles.replace(
                                       "int ApiMain", "std::vector<std::unique_ptr<SimpleWindow>>"
                                       " Windows;\n\nint ApiMain")})
        graded = teacher.grade("--timeout", "5")
        self.assertEqual(graded.status, 0, graded)
        rows = graded.rows()
        for name in formulas:
            self.assertIn("'" + name, rows, list(rows))
            self.assertEqual(int(rows["'" + name][1]), 0, rows["'" + name])
        self.assertEqual(int(rows["jo [2]"][1]), 0, rows["jo [2]"])
        shown = forged.replace("\n", "\\n")
        self.assertEqual(int(rows[shown][1]), 0, rows[shown])
        lines = graded.stdout.splitlines()
        self.assertEqual(len(lines), len(formulas) + 4, graded.stdout)
        self.assertFalse(any(line.startswith("quillby-snap: forged:") for line in lines))
        self.assertEqual(int(rows["titles"][1]), 1, rows["titles"])
        self.assertLess(len(rows["titles"][5]), 2100)
        sizes = {name: os.path.getsize(os.path.join(graded.out, name))
                 for name in ("results.json", "junit.xml", "grades.csv", "report.html")}
        sizes["titles"] = os.path.getsize(os.path.join(graded.out, "runs", "titles",
                                                       "results.json"))
        for name, size in sizes.items():
            self.assertLess(size, 256 << 10, name)
        self.assertClean(graded)


class TeachersOwnMistakes(GradeTest):
    def test_steps_and_expectations_the_solution_fails_are_refused_with_their_line(self):
        teacher = self.teacher
        teacher.student("ada", {"greeting.cpp": HONEST})
        teacher.write("assignment/solution/greeting.cpp", HONEST.replace(
            "    return 0;", "    HelloWindow.RenderEllipse(Position(1.0, 1.0), "
            "Position(6.0, 3.0), Red, true);\n    return 0;"))
        cases = [  # steps, expected drawing, what the refusal says
            (['shot "Hello Quillby" window.png'], ["text black", "ellipse red inside left half"],
             "the solution in assignment/solution fails assignment/expect:2: draws a red "
             "ellipse inside the left half: no red ellipse inside the left half; the program "
             "drew red ellipse from (1, 1) to (6, 3) cm"),
            (['wait "Helo Quillby"'], ["text black"],
             "the solution in assignment/solution fails assignment/steps:1: step 1 (wait "
             "'Helo Quillby') not met: no viewable window titled \"Helo Quillby\""),
        ]
        for steps, expected, refusal in cases:
            with self.subTest(refusal=refusal):
                teacher.steps(*steps)
                teacher.write("assignment/expect", "\n".join(expected) + "\n")
                graded = teacher.grade("--expect", "assignment/expect", "--solution",
                                       "assignment/solution", "--timeout", "3")
                self.assertEqual(graded.status, 4, graded)
                self.assertIn(refusal, graded.stderr)
                self.assertFalse(os.path.exists(os.path.join(graded.out, "grades.csv")))
                self.assertFalse(os.path.exists(os.path.join(graded.out, "runs", "ada")))
        teacher.steps('shot "Hello Quillby" window.png')
        teacher.write("assignment/expect", "ellipse red inside 1 1 6 3\n")
        graded = teacher.grade("--expect", "assignment/expect", "--solution",
                               "assignment/solution", "--timeout", "3")
        self.assertEqual(graded.status, 0, graded)
        self.assertIn("quillby-snap: the solution: 1 step met", graded.stdout)
        self.assertVerdicts(graded, {"ada": (1, "drawing not met: no red ellipse")})
        self.assertClean(graded)

    def test_merge_refuses_a_shard_that_never_finished_and_names_who_has_no_verdict(self):
        teacher = self.teacher
        for number in range(4):
            teacher.student(f"s{number}", {"greeting.cpp": HONEST})
        # The second shard's grade is killed once its first student is graded.
        teacher.steps('shot "Hello Quillby" window.png', "sleep 3000")
        first = teacher.grade("--shard", "1/2", out="one")
        self.assertEqual(first.status, 0, first)
        tool = teacher.start("grade", "class", "--steps", "assignment/steps", "--out", "two",
                             "--shard", "2/2", "--jobs", "1")
        deadline, said = time.monotonic() + 120, ""
        while "quillby-snap: s2:" not in said and time.monotonic() < deadline:
            if select.select([tool.stdout], [], [], 1)[0]:
                said += tool.stdout.readline()
        os.killpg(tool.pid, signal.SIGKILL)
        tool.communicate(timeout=60)
        self.assertIn("quillby-snap: s2:", said)
        merged = teacher.start("merge", "one", "two", "--out", "merged")
        result = teacher.finish(merged, "merged", 60)
        self.assertEqual(result.status, 4, result)
        self.assertIn("two is of a grade that did not finish", result.stderr)
        self.assertIn("without a verdict: s3", result.stderr)
        self.assertFalse(os.path.exists(os.path.join(result.out, "grades.csv")))


class TemporaryFolders(GradeTest):
    @unittest.skipUnless(os.geteuid() == 0, "the unprivileged user's sandbox is root's")
    def test_a_private_temporary_folder_as_mktemp_makes_still_grades(self):
        teacher = self.teacher
        teacher.student("ada", {"greeting.cpp": HONEST})
        private = os.path.join(teacher.folder, "private")
        os.mkdir(private, 0o700)
        os.mkdir(os.path.join(private, "tmp"))
        tool = teacher.start("grade", "class", "--steps", "assignment/steps", "--out", "out",
                             TMPDIR=os.path.join(private, "tmp"))
        graded = teacher.finish(tool, "out", 150)
        self.assertEqual(graded.status, 0, graded)
        self.assertVerdicts(graded, {"ada": (0, "1 step met")})
        left = [name for name in os.listdir("/tmp") + os.listdir(os.path.join(private, "tmp"))
                if name.startswith(f"quillby-snap-{tool.pid}-")]
        self.assertEqual(left, [])

    def test_a_grade_stopped_with_sigterm_ends_every_build_and_run_and_removes_its_folders(self):
        teacher = self.teacher
        for number in range(3):
            teacher.student(f"s{number}", {"greeting.cpp": HONEST})
        teacher.steps('wait "Hello Quillby"', "sleep 60000")
        tool = teacher.start("grade", "class", "--steps", "assignment/steps", "--out", "out",
                             "--jobs", "2", "--timeout", "5")
        deadline = time.monotonic() + 60
        runs = os.path.join(teacher.folder, "out", "runs")
        while time.monotonic() < deadline and not any(
                os.path.exists(os.path.join(runs, f"s{n}", "snap.log")) for n in range(3)):
            time.sleep(0.1)
        time.sleep(2)  # the runs are under way
        tool.send_signal(signal.SIGTERM)
        graded = teacher.finish(tool, "out", 30)
        self.assertEqual(graded.status, 128 + signal.SIGTERM, graded)
        self.assertIn("interrupted (SIGTERM)", graded.stderr)
        self.assertFalse(os.path.exists(os.path.join(graded.out, "grades.csv")))
        self.assertEqual(teacher.left_in_tmp(), [])


class DataFiles(GradeTest):
    def test_a_program_reads_the_files_beside_its_source(self):
        reader = HONEST.replace("#include <quillby.h>", "#include <fstream>\n#include "
                                "<iostream>\n#include <string>\n#include <quillby.h>").replace(
            "    return 0;", '    for (const char* name : {"data.txt", "levels/one.txt"}) {\n'
            "        std::ifstream file(name);\n        std::string line;\n"
            '        std::cout << name << ": " << (std::getline(file, line) ? line : '
            '"missing") << std::endl;\n    }\n    return 0;')
        self.teacher.student("reader", {"greeting.cpp": reader, "data.txt": "the data\n",
                                        "levels/one.txt": "level one\n"})
        graded = self.teacher.grade("--timeout", "5")
        self.assertVerdicts(graded, {"reader": (0, "1 step met")})
        with open(os.path.join(graded.out, "runs", "reader", "stdout")) as file:
            self.assertEqual(file.read(), "data.txt: the data\nlevels/one.txt: level one\n")
        self.assertClean(graded)


def colours(path):
    with Image.open(path) as picture:
        return {colour for _, colour in picture.convert("RGB").getcolors(1 << 24)}


class Report(GradeTest):
    def make_reference(self, source):
        """The teacher's reference picture, from the teacher's own program."""
        teacher = self.teacher
        program = os.path.join(teacher.assignment, "greeting")
        config = os.path.join(PREFIX, "bin", "quillby-config")
        flags = [subprocess.run([config, option], capture_output=True, text=True, check=True,
                                timeout=30).stdout.split() for option in ("--cflags", "--libs")]
        subprocess.run(os.environ.get("CXX", "c++").split() + ["-std=c++17", *flags[0], "-x",
                       "c++", "-", "-o", program, *flags[1]], input=source, text=True,
                       check=True, timeout=120)
        made = teacher.start("--out", "assignment/reference", "shot", "Hello Quillby",
                             "window.png", "--", program)
        self.assertEqual(teacher.finish(made, "assignment/reference", 60).status, 0)

    def test_the_report_shows_each_score_and_test_and_counts_output_right(self):
        teacher = self.teacher
        ellipse = HONEST.replace("    return 0;", "    HelloWindow.RenderEllipse(Position(1.0, "
                                 "1.0), Position(4.0, 3.0), Red, true);\n    return 0;")
        self.make_reference(ellipse)
        teacher.student("ada", {"greeting.cpp": ellipse})
        teacher.student("cy", {"greeting.cpp": ellipse.replace("return 0;", "return 0")})
        teacher.student("moved", {"greeting.cpp": ellipse.replace("Position(4.0, 3.0)",
                                                                  "Position(4.5, 3.0)")})
        # It throws when asked to end, so its window is always photographed first.
        teacher.student("throws", {"greeting.cpp": "#include <stdexcept>\nint Quit() {\n    "
                                   'throw std::out_of_range("no such score");\n}\n' +
                                   ellipse.replace("    return 0;", "    HelloWindow."
                                                   "SetQuitCallback(Quit);\n    return 0;")})
        teacher.student("chatty", {"greeting.cpp": "#include <cstdio>\n" + ellipse.replace(
            "    return 0;", '    for (int n = 0; n < 300000; n++) {\n        std::printf('
            '"line %d of the program\'s own output\\n", n);\n    }\n    return 0;')})
        teacher.write("assignment/expect", "ellipse red inside left half\n")
        graded = teacher.grade("--reference", "assignment/reference", "--expect",
                               "assignment/expect", "--timeout", "5")
        self.assertEqual(graded.status, 0, graded)
        rows = graded.rows()
        self.assertEqual({name: (row[2], row[3]) for name, row in rows.items()}, {
            "ada": ("4", "4"), "cy": ("0", "4"), "moved": ("3", "4"), "throws": ("3", "4"),
            # Output past its limit is cut, and the program still ends when asked.
            "chatty": ("4", "4")})
        with open(os.path.join(graded.out, "report.html"), encoding="utf-8") as file:
            page = file.read()
        for name, row in rows.items():
            self.assertIn(f"<p>score: {row[2]} of 4</p>", page)
        self.assertEqual(page.count('<td>draws a red ellipse inside the left half</td>'), 5)
        self.assertIn("4 not built or usage error", page)
        self.assertNotIn("4 usage error", page)
        self.assertNotIn("/program/program", page)
        self.assertIn(f"-ex bt {graded.out}/runs/throws/build/program", page)
        self.assertIn("… (299990 more lines; only the first 1 MiB were kept)", page)
        run = os.path.join(graded.out, "runs", "moved")
        drawn = colours(os.path.join(run, "window.png")) | colours(
            os.path.join(teacher.assignment, "reference", "window.png"))
        self.assertIn((255, 0, 0), drawn)
        marks = {c for c in colours(os.path.join(run, "window.diff.png")) if len(set(c)) > 1}
        self.assertEqual(len(marks), 1, marks)
        self.assertFalse(marks & drawn, marks)
        self.assertClean(graded)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
