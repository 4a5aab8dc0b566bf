#!/usr/bin/python3
"""quillby-snap grade and merge, and the Gradescope autograder, on small classes built with the
toolkit installed in a scratch prefix, as a teacher's machine has it. BUILD_DIR is the build
to install; SOURCE_DIR the source tree; CXX, when set, the compiler the students' programs are
built with."""

import base64
import csv
import fcntl
import json
import os
import pty
import re
import select
import shlex
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import unittest

import jsonschema
from lxml import etree
from PIL import Image

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from snap_test import PageChecker  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ["SOURCE_DIR"]
PREFIX = None
SCRATCH = None

GREETING = """\
#include <quillby.h>

SimpleWindow HelloWindow("Hello Quillby", 10.0, 4.0, Position(15.0, 6.0));

int ApiMain() {
    HelloWindow.Open();
    HelloWindow.RenderText(Position(3.0, 2.0), Position(7.0, 3.0), "TEXT", Black, White);
    return 0;
}
"""
# A class of each verdict a teacher meets: folder -> files.
CLASS = {
    "ada": {"greeting.cpp": GREETING.replace("TEXT", "namaste QT207 students")},
    "bo": {"greeting.cpp": GREETING.replace("TEXT", "hello everyone")},
    "cy": {"greeting.cpp": GREETING.replace("return 0;", "return 0")},
    "dee": {"notes.txt": "I ran out of time"},
    "eli": {"greeting.cpp": GREETING.replace("TEXT", "namaste QT207 students").replace(
        "int ApiMain() {", "int Crash() {\n    std::abort();\n}\n\nint ApiMain() {\n"
        "    HelloWindow.SetQuitCallback(Crash);").replace(
        "#include <quillby.h>", "#include <cstdlib>\n#include <quillby.h>")},
    "fay": {"window.cpp": '#include <quillby.h>\n\nSimpleWindow HelloWindow("Hello Quillby", '
                          "10.0, 4.0, Position(15.0, 6.0));\n",
            "main.cpp": "#include <quillby.h>\n\nextern SimpleWindow HelloWindow;\n\n"
                        "int ApiMain() {\n    HelloWindow.Open();\n    HelloWindow.RenderText("
                        'Position(0.0, 0.0), Position(2.0, 1.0), "namaste QT207 students", '
                        "Black, White);\n    return 0;\n}\n"},
}
STATUSES = {"ada": 0, "bo": 1, "cy": 4, "dee": 4, "eli": 3, "fay": 1}
# Tests passed: builds, the shot, the end and the drawing.
SCORES = {"ada": 4, "bo": 2, "cy": 0, "dee": 0, "eli": 3, "fay": 2}


def setUpModule():
    global PREFIX, SCRATCH
    SCRATCH = tempfile.mkdtemp(prefix="grade-test-")
    PREFIX = os.path.join(SCRATCH, "prefix")
    subprocess.run(["cmake", "--install", os.environ["BUILD_DIR"], "--prefix", PREFIX],
                   check=True, stdout=subprocess.DEVNULL, timeout=120)


def tearDownModule():
    shutil.rmtree(SCRATCH, ignore_errors=True)


def snap(*arguments, cwd, variables=None, timeout=150):
    environment = dict(os.environ, DISPLAY=":9999")  # never used: a bogus display
    environment.pop("JOB_COMPLETION_INDEX", None)
    environment.update(variables or {})
    return subprocess.run([os.path.join(PREFIX, "bin", "quillby-snap"), *arguments], cwd=cwd,
                          env=environment, capture_output=True, text=True, timeout=timeout)


def make_class(folder, students=CLASS):
    for student, files in students.items():
        os.makedirs(os.path.join(folder, "class", student))
        for name, text in files.items():
            with open(os.path.join(folder, "class", student, name), "w") as file:
                file.write(text)
    with open(os.path.join(folder, "steps"), "w") as file:
        file.write('shot "Hello Quillby" window.png\n')


def make_reference(folder):
    """The teacher's picture: the greeting as the toolkit draws it."""
    made = snap("--out", "reference", "shot", "Hello Quillby", "window.png", "--",
                os.environ["SAMPLE"], cwd=folder)
    assert made.returncode == 0, made.stdout + made.stderr


def read_rows(path):
    with open(path, newline="", encoding="utf-8") as file:
        return list(csv.reader(file))


def schema(name):
    with open(os.path.join(HERE, "schemas", name)) as file:
        return json.load(file)


class GradeTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="grade-class-")
        self.folder = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def grade(self, *arguments, variables=None):
        return snap("grade", "class", "--steps", "steps", *arguments, cwd=self.folder,
                    variables=variables)


class Grading(GradeTest):
    def test_a_class_is_graded_in_one_command_with_a_verdict_for_each_student(self):
        make_class(self.folder)
        make_reference(self.folder)
        with open(os.path.join(self.folder, "expect"), "w") as file:
            file.write('text black text "namaste QT207 students" inside 3 2 7 3\n')
        result = self.grade("--reference", "reference", "--tolerance", "10", "--expect",
                            "expect", "--out", "out")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        lines = result.stdout.splitlines()
        self.assertEqual(len(lines), len(CLASS) + 1, result.stdout)
        for student in CLASS:
            self.assertEqual(sum(line.startswith(f"quillby-snap: {student}: ") for line in lines),
                             1, result.stdout)
        self.assertTrue(lines[-1].startswith("quillby-snap: graded 6 students: "), lines[-1])
        self.assertRegex(lines[-1], r"; isolation [a-z-]+ \(level \d\); results in out$")

        out = os.path.join(self.folder, "out")
        rows = read_rows(os.path.join(out, "grades.csv"))
        self.assertEqual(rows[0], ["student", "status", "score", "max_score", "time", "summary",
                                   "isolation"])
        graded = {row[0]: row for row in rows[1:]}
        # One class, one level: the one each record names.
        for student, row in graded.items():
            with open(os.path.join(self.folder, "out", "runs", student, "grade.json")) as file:
                self.assertEqual(row[6], json.load(file)["isolation"]["level"], student)
        self.assertEqual(len({row[6] for row in graded.values()}), 1, graded)
        self.assertEqual({s: int(r[1]) for s, r in graded.items()}, STATUSES)
        self.assertEqual(graded["ada"][5], "1 step met; ended with status 0")
        self.assertRegex(graded["bo"][5], r"^step 1 \(shot 'Hello Quillby' window.png\) not met:"
                                          r" \d+ pixels differ from the reference picture "
                                          r"\(tolerance 10\)$")
        self.assertRegex(graded["cy"][5], r"^not built: greeting.cpp:\d+:\d+: error: ")
        self.assertEqual(graded["dee"][5], "not built: no .cpp file in dee")
        self.assertIn("crashed (SIGABRT)", graded["eli"][5])
        self.assertEqual({s: int(r[2]) for s, r in graded.items()}, SCORES)
        bo = os.path.join(out, "runs", "bo")
        self.assertTrue(os.path.isfile(os.path.join(bo, "window.png")))
        with Image.open(os.path.join(bo, "window.diff.png")) as diff:
            self.assertEqual(diff.size, (350, 140))
        for student in CLASS:
            self.assertTrue(os.path.isfile(os.path.join(out, "runs", student, "results.json")))

        with open(os.path.join(out, "results.json")) as file:
            results = json.load(file)
        jsonschema.validate(results, schema("gradescope-results.schema.json"))
        names = [test["name"] for test in results["tests"]]
        self.assertIn("ada: step 1 (shot 'Hello Quillby' window.png)", names)
        drawn = next(t for t in results["tests"] if t["name"].startswith("fay: draws"))
        self.assertEqual(drawn["output"], 'no black text "namaste QT207 students" inside (3, 2) '
                                          'to (7, 3) cm; the program drew black text "namaste '
                                          'QT207 students" at (1, 0.5) cm')
        shot = next(t for t in results["tests"] if t["name"].startswith("bo: step 1"))
        self.assertEqual((shot["status"], shot["score"], shot["max_score"]), ("failed", 0, 1))
        self.assertIn("`window.diff.png`", shot["output"])
        self.assertTrue(all(t["output_format"] == "md" for t in results["tests"]))
        with open(os.path.join(bo, "results.json")) as file:
            student = json.load(file)
        jsonschema.validate(student, schema("gradescope-results.schema.json"))
        self.assertEqual(student["score"], SCORES["bo"])

        xsd = etree.XMLSchema(etree.parse(os.path.join(HERE, "schemas", "junit.xsd")))
        junit = etree.parse(os.path.join(out, "junit.xml"))
        self.assertTrue(xsd.validate(junit), xsd.error_log)
        suites = {s.get("name"): s for s in junit.getroot()}
        self.assertEqual(set(suites), set(CLASS))
        self.assertEqual(suites["cy"].get("errors"), "4")
        self.assertEqual(suites["bo"].get("failures"), "2")

        with open(os.path.join(out, "report.html")) as file:
            page = file.read()
        checker = PageChecker()
        checker.feed(page)
        checker.close()
        self.assertEqual((checker.problems, checker.open), ([], []))
        for student in CLASS:
            self.assertIn(f'<h2>{student}</h2>', page)
        self.assertIn("expected ‘;’", page)  # the compiler's messages are shown

    def test_a_teacher_grades_that_the_click_made_the_tone_from_what_each_run_played(self):
        beeping = GREETING.replace("TEXT", "click me").replace(
            "int ApiMain() {", "int Beep(const Position&) {\n    PlayTone(440, 200);\n"
            "    return 0;\n}\n\nint ApiMain() {\n    HelloWindow.SetMouseClickCallback(Beep);")
        make_class(self.folder, {"hal": {"beep.cpp": beeping},
                                 "ivy": {"beep.cpp": GREETING.replace("TEXT", "click me")}})
        with open(os.path.join(self.folder, "steps"), "w") as file:
            file.write('click "Hello Quillby" 5 2\n')
        with open(os.path.join(self.folder, "expect"), "w") as file:
            file.write("tone 440\n")
        result = self.grade("--expect", "expect", "--out", "out")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        out = os.path.join(self.folder, "out")
        rows = read_rows(os.path.join(out, "grades.csv"))
        self.assertEqual({row[0]: int(row[1]) for row in rows[1:]}, {"hal": 0, "ivy": 1})
        with open(os.path.join(out, "results.json")) as file:
            tests = {t["name"]: t for t in json.load(file)["tests"]}
        self.assertEqual(tests["hal: plays a tone of 440 Hz"]["status"], "passed")
        self.assertEqual(tests["ivy: plays a tone of 440 Hz"]["output"],
                         "no tone of 440 Hz: the program started no tone at all")
        self.assertTrue(os.path.isfile(os.path.join(out, "runs", "hal", "sound.wav")))
        self.assertFalse(os.path.exists(os.path.join(out, "runs", "ivy", "sound.wav")))

    def test_the_guides_commands_grade_a_class(self):
        with open(os.path.join(SOURCE, "docs", "snap.md")) as file:
            text = file.read()
        section = text[text.index("## Grading a course"):]
        blocks = [block.split("```", 1)[0] for block in section.split("```sh\n")[1:3]]
        make_class(self.folder)
        os.makedirs(os.path.join(self.folder, "assignment", "solution"))
        with open(os.path.join(self.folder, "assignment", "solution", "greeting.cpp"),
                  "w") as file:
            file.write(CLASS["ada"]["greeting.cpp"])
        with open(os.path.join(self.folder, "assignment", "steps"), "w") as file:
            file.write('shot "Hello Quillby" window.png\n')
        with open(os.path.join(self.folder, "assignment", "expect"), "w") as file:
            file.write('text black text "namaste QT207 students" inside 3 2 7 3\n')
        os.symlink(os.environ["SAMPLE"], os.path.join(self.folder, "greeting"))
        environment = dict(os.environ, PATH=os.path.join(PREFIX, "bin") + os.pathsep +
                           os.environ["PATH"])
        environment.pop("DISPLAY", None)
        for block in blocks:
            result = subprocess.run(["sh", "-c", block], cwd=self.folder, env=environment,
                                    capture_output=True, text=True, timeout=150)
            self.assertEqual(result.returncode, 0, block + result.stdout + result.stderr)
        rows = read_rows(os.path.join(self.folder, "grades", "grades.csv"))
        self.assertEqual({row[0]: int(row[1]) for row in rows[1:]}, STATUSES)

    def test_a_sandboxed_build_sees_the_class_header_precompiled(self):
        probe = ('#if !__has_include("/quillby-pch/quillby.h.gch")\n#error no class header\n'
                 '#endif\n')
        make_class(self.folder, {"ada": {"greeting.cpp": probe + GREETING.replace(
            "TEXT", "namaste QT207 students")}})
        result = self.grade("--out", "out")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        row = read_rows(os.path.join(self.folder, "out", "grades.csv"))[1]
        self.assertEqual(row[1], "0", row)

    def test_a_build_sees_none_of_the_graders_files(self):
        secret = os.path.join(self.folder, "secret.txt")
        with open(secret, "w") as file:
            file.write("TOPSECRET\n")
        os.chmod(secret, 0o600)
        make_class(self.folder, {"nosy": {"greeting.cpp": f'#include "{secret}"\n' + GREETING}})
        result = self.grade("--out", "out")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        row = read_rows(os.path.join(self.folder, "out", "grades.csv"))[1]
        self.assertEqual(row[1], "4")
        self.assertIn("secret.txt: No such file or directory", row[5])
        for name in ("compile.log", "results.json", "grade.json"):
            with open(os.path.join(self.folder, "out", "runs", "nosy", name)) as file:
                self.assertNotIn("TOPSECRET", file.read())

    def test_titles_a_program_chooses_cannot_spoil_the_results(self):
        title = 'Hello "Quillby" <&> \x01'
        make_class(self.folder, {"odd": {"greeting.cpp": GREETING.replace(
            '"Hello Quillby"', json.dumps(title).replace("\\u0001", "\\x01"))}})
        result = self.grade("--out", "out", "--timeout", "2")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        out = os.path.join(self.folder, "out")
        xsd = etree.XMLSchema(etree.parse(os.path.join(HERE, "schemas", "junit.xsd")))
        self.assertTrue(xsd.validate(etree.parse(os.path.join(out, "junit.xml"))),
                        xsd.error_log)
        with open(os.path.join(out, "results.json")) as file:
            jsonschema.validate(json.load(file), schema("gradescope-results.schema.json"))
        self.assertEqual(read_rows(os.path.join(out, "grades.csv"))[1][1], "1")


class Explanations(GradeTest):
    """A program that does not build is graded with the compiler's first error explained, in
    every place the verdict goes."""

    # student: (source, the summary's start, words of the explanation; None when the table
    # knows no explanation for the message)
    STUDENTS = {
        "semi": (GREETING.replace("return 0;", "return 0"),
                 "not built: greeting.cpp:8:13: error: expected ‘;’ before ‘}’ token — ",
                 "Add ; where g++ shows it."),
        "call": (GREETING.replace(", Black, White)", ", Black, White, Red)"),
                 "not built: greeting.cpp:7:27: error: no matching function for call to "
                 "‘SimpleWindow::RenderText(",
                 "RenderText takes 3, 4 or 5 values, and this call gives it 6"),
        "mains": (GREETING + "\nint main() {\n    return ApiMain();\n}\n",
                  "not built: greeting.cpp:11:5: multiple definition of `main' — ",
                  "Delete your main; what it did belongs in int ApiMain()."),
        "undefined": (GREETING.replace("int ApiMain() {", "void Draw();\n\nint ApiMain() {\n"
                                       "    Draw();"),
                      "not built: undefined reference to `Draw()' — ",
                      "The program uses Draw(), and its body is nowhere in it."),
        "odd": (GREETING.replace("HelloWindow.Open();", "int x = 5;\n    x.Open();"),
                "not built: greeting.cpp:7:7: error: request for member ‘Open’ in ‘x’, which "
                "is of non-class type ‘int’", None),
    }

    def test_a_program_not_built_is_explained_wherever_its_verdict_goes(self):
        make_class(self.folder, {name: {"greeting.cpp": text}
                                 for name, (text, _, _) in self.STUDENTS.items()})
        result = self.grade("--out", "out")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        out = os.path.join(self.folder, "out")
        rows = {row[0]: row for row in read_rows(os.path.join(out, "grades.csv"))[1:]}
        with open(os.path.join(out, "results.json")) as file:
            results = json.load(file)
        jsonschema.validate(results, schema("gradescope-results.schema.json"))
        outputs = {t["name"].split(":")[0]: t["output"] for t in results["tests"]
                   if t["name"].endswith(": builds")}
        junit = etree.parse(os.path.join(out, "junit.xml"))
        xsd = etree.XMLSchema(etree.parse(os.path.join(HERE, "schemas", "junit.xsd")))
        self.assertTrue(xsd.validate(junit), xsd.error_log)
        errors = {case.get("classname"): case[0].text for case in junit.iter("testcase")
                  if case.get("name") == "builds"}
        with open(os.path.join(out, "report.html")) as file:
            page = file.read()
        for student, (_, summary, explanation) in self.STUDENTS.items():
            with self.subTest(student=student):
                line = next(line for line in result.stdout.splitlines()
                            if line.startswith(f"quillby-snap: {student}: "))
                self.assertTrue(line.startswith(f"quillby-snap: {student}: {summary}"), line)
                self.assertEqual(rows[student][1], "4")
                self.assertTrue(rows[student][5].startswith(summary), rows[student][5])
                with open(os.path.join(out, "runs", student, "results.json")) as file:
                    own = json.load(file)
                self.assertIn(summary, own["output"])
                with open(os.path.join(out, "runs", student, "compile.log")) as file:
                    log = file.read()
                self.assertNotIn('"kind": ', log)  # the compiler's JSON, written out as text
                # A link that failed is told in the system linker's words, never gold's.
                self.assertNotIn("ld.gold", log)
                section = page.split(f"<h2>{student}</h2>", 1)[1].split("</section>", 1)[0]
                for text in (line, rows[student][5], outputs[student], errors[student], log,
                             section):
                    if explanation is None:
                        self.assertNotIn("Quillby explains", text)
                    else:
                        self.assertIn(explanation, text)
                if explanation is not None and re.match(r"not built: \S+:\d+:\d+:", summary):
                    # The test's own output shows the line and the caret, as on a terminal.
                    self.assertRegex(outputs[student],
                                     r"```text\n(?:.*\n)*? +\d+ \| .*\n +\| +[~^]")

    def test_a_warning_leaves_the_verdict_alone_and_the_log_readable(self):
        make_class(self.folder, {"warned": {"greeting.cpp": GREETING.replace(
            "int ApiMain", "int Tick() {\n}\n\nint ApiMain")}})
        result = self.grade("--out", "out")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(read_rows(os.path.join(self.folder, "out", "grades.csv"))[1][1], "0")
        with open(os.path.join(self.folder, "out", "runs", "warned", "compile.log")) as file:
            self.assertRegex(file.read(), r"^greeting.cpp:6:1: warning: no return statement in "
                                          r"function returning non-void\n")


class Platforms(GradeTest):
    """A small marked class: a student who meets the steps, one whose window is not there and
    one not built."""

    STEPS = ('shot "Hello Quillby" window.png  #@ points=3 visibility=visible number=1.1 '
             'tags=window\nclose "Hello Quillby"  #@ name="Closes when asked" points=0.5\n'
             '#@ builds points=0\n')
    STUDENTS = {"ada": CLASS["ada"],
                "bo": {"greeting.cpp": GREETING.replace('"Hello Quillby"', '"Hello there"')},
                "cy": CLASS["cy"]}
    # The points earned of 4.5: builds 0, the shot 3, the close 0.5, the end 1.
    POINTS = {"ada": 4.5, "bo": 1, "cy": 0}

    def setUp(self):
        super().setUp()
        make_class(self.folder, self.STUDENTS)
        with open(os.path.join(self.folder, "steps"), "w") as file:
            file.write(self.STEPS)

    def read(self, *path):
        with open(os.path.join(self.folder, *path), encoding="utf-8") as file:
            return file.read()

    def test_grade_writes_every_platforms_results_with_the_marks(self):
        location = os.path.join(self.folder, "codegrade", "junit.xml")
        os.makedirs(os.path.dirname(location))
        graded = self.grade("--timeout", "5", variables={"CG_JUNIT_XML_LOCATION": location})
        self.assertEqual(graded.returncode, 0, graded.stdout + graded.stderr)
        rows = {row[0]: row for row in read_rows(os.path.join(self.folder, "grades",
                                                               "grades.csv"))[1:]}
        for student, points in self.POINTS.items():
            with self.subTest(student=student):
                run = ("grades", "runs", student)
                self.assertEqual(rows[student][2:4], [str(points), "4.5"])
                gradescope = json.loads(self.read(*run, "results.json"))
                jsonschema.validate(gradescope, schema("gradescope-results.schema.json"))
                self.assertEqual(gradescope["score"], points)
                shot = gradescope["tests"][1]
                self.assertEqual((shot["max_score"], shot["visibility"], shot["number"],
                                  shot["tags"]), (3, "visible", "1.1", ["window"]))
                self.assertEqual(gradescope["tests"][2]["name"], "Closes when asked")
                prairie = json.loads(self.read(*run, "prairielearn.json"))
                jsonschema.validate(prairie, schema("prairielearn-results.schema.json"))
                self.assertEqual(prairie["gradable"], student != "cy")
                if student != "cy":
                    self.assertAlmostEqual(prairie["score"], points / 4.5)
                result = json.loads(base64.b64decode(self.read(*run, "classroom.b64")))
                jsonschema.validate(result, schema("github-classroom-result.schema.json"))
                self.assertEqual(sum(t["score"] for t in result["tests"]), points)
                autolab = json.loads(self.read(*run, "autolab.json").splitlines()[-1])
                jsonschema.validate(autolab, schema("autolab-autoresult.schema.json"))
                self.assertEqual(autolab["scores"], {"Correctness": points})
        whole = json.loads(self.read("grades", "results.json"))
        jsonschema.validate(whole, schema("gradescope-results.schema.json"))
        self.assertIn("bo: Closes when asked", [t["name"] for t in whole["tests"]])
        junit = etree.XMLSchema(etree.parse(os.path.join(HERE, "schemas", "junit.xsd")))
        self.assertTrue(junit.validate(etree.parse(os.path.join(self.folder, "grades",
                                                                "junit.xml"))))
        codegrade = etree.XMLSchema(etree.parse(os.path.join(HERE, "schemas",
                                                             "codegrade-junit.xsd")))
        self.assertTrue(codegrade.validate(etree.parse(location)))
        # merge has no steps file: the marks each record keeps give the same results.
        merged = snap("merge", "grades", "--out", "merged", cwd=self.folder)
        self.assertEqual(merged.returncode, 0, merged.stdout + merged.stderr)
        self.assertEqual(json.loads(self.read("merged", "results.json")), whole)
        self.assertEqual(self.read("merged", "grades.csv"), self.read("grades", "grades.csv"))
        self.assertIn("score: 4.5 of 4.5", self.read("merged", "report.html"))

    def test_on_a_terminal_the_progress_is_one_line_and_in_a_pipe_a_line_a_student(self):
        piped = self.grade("--timeout", "5")
        self.assertEqual(piped.returncode, 0, piped.stdout + piped.stderr)
        self.assertNotIn("\x1b", piped.stdout)
        for student in self.STUDENTS:
            self.assertIn(f"quillby-snap: {student}: ", piped.stdout)
        shown = on_a_terminal([os.path.join(PREFIX, "bin", "quillby-snap"), "grade", "class",
                               "--steps", "steps", "--timeout", "5", "--out", "shown"],
                              self.folder)
        self.assertIn("\r\x1b[Kquillby-snap: graded 0 of 3, 0 failed", shown)
        self.assertIn("quillby-snap: graded 3 of 3, 2 failed", shown)
        # Only those who failed get a line of their own; then the summary, on a clean line.
        self.assertNotIn("quillby-snap: ada: ", shown)
        self.assertIn("\r\x1b[Kquillby-snap: cy: not built", shown)
        self.assertIn("\r\x1b[Kquillby-snap: graded 3 students: ", shown)


def on_a_terminal(command, folder):
    """What the command writes to a pseudo-terminal, as a teacher's terminal shows it."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, 120, 0, 0))
    environment = dict(os.environ, DISPLAY=":9999", TERM="xterm")
    environment.pop("JOB_COMPLETION_INDEX", None)
    with subprocess.Popen(command, cwd=folder, env=environment, stdin=subprocess.DEVNULL,
                          stdout=slave, stderr=slave) as process:
        os.close(slave)
        said = b""
        while True:
            ready, _, _ = select.select([master], [], [], 150)
            if not ready:
                process.kill()
                break
            try:
                chunk = os.read(master, 65536)
            except OSError:  # the terminal's other end closed: the tool is done
                break
            if not chunk:
                break
            said += chunk
        process.wait(timeout=30)
    os.close(master)
    return said.decode("utf-8", "replace")


class Shards(GradeTest):
    def test_shards_grade_every_student_once_and_merge_into_the_whole_class(self):
        students = {f"s{number}": {"greeting.cpp": GREETING.replace("TEXT", f"hi {number}")}
                    for number in range(5)}
        make_class(self.folder, students)
        whole = self.grade("--out", "whole", "--jobs", "2")
        self.assertEqual(whole.returncode, 0, whole.stderr)
        first = self.grade("--shard", "1/2", "--out", "one")
        second = self.grade("--shard", "2", "--out", "two",
                            variables={"JOB_COMPLETION_INDEX": "1"})
        self.assertEqual((first.returncode, second.returncode), (0, 0),
                         first.stderr + second.stderr)
        one = [r[0] for r in read_rows(os.path.join(self.folder, "one", "grades.csv"))[1:]]
        two = [r[0] for r in read_rows(os.path.join(self.folder, "two", "grades.csv"))[1:]]
        self.assertEqual((one, two), (["s0", "s1"], ["s2", "s3", "s4"]))
        merged = snap("merge", "two", "one", "--out", "merged", cwd=self.folder)
        self.assertEqual(merged.returncode, 0, merged.stderr)
        level = read_rows(os.path.join(self.folder, "one", "grades.csv"))[1][6]
        self.assertRegex(merged.stdout, "^quillby-snap: merged 5 students: 5 met; isolation "
                                        f"{level} \\(level \\d\\); results in merged\n$")

        def without_times(folder):
            return [r[:4] + r[5:] for r in read_rows(os.path.join(self.folder, folder,
                                                                  "grades.csv"))]

        self.assertEqual(without_times("merged"), without_times("whole"))
        with open(os.path.join(self.folder, "merged", "results.json")) as file:
            self.assertEqual(len(json.load(file)["tests"]), 5 * 3)
        with open(os.path.join(self.folder, "merged", "report.html")) as file:
            self.assertEqual(file.read().count("<img "), 5)

    def test_bad_grading_command_lines_are_one_line_and_status_4(self):
        make_class(self.folder, {"s": {"greeting.cpp": GREETING}})
        os.makedirs(os.path.join(self.folder, "empty"))
        cases = [  # arguments, variables, message
            (["grade", "class"], {}, "grade needs --steps FILE"),
            (["grade", "nowhere", "--steps", "steps"], {}, "nowhere is not a folder"),
            (["grade", "class", "--steps", "steps", "--reference", "empty"], {},
             "no reference picture window.png in empty"),
            (["grade", "class", "--steps", "steps", "--shard", "3/2"], {},
             "the slice must be one of 1 to 2"),
            (["grade", "class", "--steps", "steps", "--shard", "half"], {}, "--shard takes K/N"),
            (["grade", "class", "--steps", "steps", "--shard", "4"], {},
             "takes its slice from JOB_COMPLETION_INDEX"),
            (["grade", "class", "--steps", "steps", "--shard", "4"],
             {"JOB_COMPLETION_INDEX": "4"}, "the slice must be one of 1 to 4"),
            (["grade", "class", "--steps", "steps", "--jobs", "0"], {}, "at least 1"),
            (["grade", "class", "--steps", "missing"], {}, "cannot read the script missing"),
            (["merge", "empty"], {}, "empty holds no graded runs"),
        ]
        for arguments, variables, message in cases:
            with self.subTest(arguments=arguments, variables=variables):
                result = snap(*arguments, cwd=self.folder, variables=variables)
                self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
                self.assertIn(message, result.stderr)
                self.assertNotIn("Traceback", result.stderr)


class Gradescope(GradeTest):
    def test_run_autograder_grades_the_submission_into_results_json(self):
        root = os.path.join(self.folder, "root")
        autograder = os.path.join(root, "autograder")
        make_reference(self.folder)
        source = os.path.join(autograder, "source")
        os.makedirs(source)
        shutil.copytree(os.path.join(self.folder, "reference"),
                        os.path.join(source, "reference"))
        with open(os.path.join(source, "steps"), "w") as file:
            file.write('shot "Hello Quillby" window.png\n')
        with open(os.path.join(source, "expect"), "w") as file:
            file.write('text text "namaste QT207 students"\n')
        cases = [  # submission, score, failing tests
            (GREETING.replace("TEXT", "namaste QT207 students"), 4, []),
            (GREETING.replace("TEXT", "bye"), 2,
             ["step 1 (shot 'Hello Quillby' window.png)",
              'draws text "namaste QT207 students"']),
        ]
        for submission, score, failing in cases:
            with self.subTest(score=score):
                for folder in ("submission", "results"):
                    shutil.rmtree(os.path.join(autograder, folder), ignore_errors=True)
                    os.makedirs(os.path.join(autograder, folder))
                with open(os.path.join(autograder, "submission", "greeting.cpp"), "w") as file:
                    file.write(submission)
                environment = dict(os.environ, AUTOGRADER_ROOT=root,
                                   PATH=os.path.join(PREFIX, "bin") + os.pathsep +
                                   os.environ["PATH"])
                environment.pop("DISPLAY", None)
                result = subprocess.run(
                    [os.path.join(SOURCE, "tools", "snap", "gradescope", "run_autograder")],
                    cwd=autograder, env=environment, capture_output=True, text=True,
                    timeout=150)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                with open(os.path.join(autograder, "results", "results.json")) as file:
                    results = json.load(file)
                jsonschema.validate(results, schema("gradescope-results.schema.json"))
                self.assertEqual(results["score"], score, results)
                self.assertEqual([t["name"] for t in results["tests"] if t["status"] != "passed"],
                                 failing)


# The sound calls as the drawing log writes them: a tone, and a file played from a folder.
TONE = {"operation": "tone", "hertz": 440, "milliseconds": 200, "volume": 1, "sound": 1,
        "time_ms": 812}
DING = {"operation": "sound", "file": "sounds/eep.wav", "volume": 1, "sound": 2, "time_ms": 900}


class DrawingExpectations(unittest.TestCase):
    """The expected calls against calls as the drawing log writes them; no server needed."""

    def setUp(self):
        sys.path.insert(0, os.path.join(SOURCE, "tools", "snap"))
        from quillby_snap import drawing, steps
        self.drawing, self.UsageError = drawing, steps.UsageError

    def test_an_expectation_matches_the_calls_it_describes(self):
        window = {"window": "Snap", "window_size": [10, 4]}
        ellipse = dict(window, operation="ellipse", colour="red", **{"from": [0.5, 0.5],
                                                                     "to": [2.5, 1.5]})
        text = dict(window, operation="text", colour="black", at=[5, 2.5], text="hi")
        polygon = dict(window, operation="polygon", colour="yellow",
                       points=[[6, 1], [9, 3], [5, 3]])
        cases = [  # expectation, call, matches
            ("ellipse red inside left half", ellipse, True),
            ("ellipse red inside right half", ellipse, False),
            ("ellipse blue", ellipse, False),
            ("ellipse inside 0 0 2.5 1.5", ellipse, True),
            ("ellipse inside 0 0 2.4 1.5", ellipse, False),
            ("ellipse inside top half", ellipse, True),
            ("rectangle red", ellipse, False),
            ("ellipse in Other", ellipse, False),
            ("ellipse red in Snap inside 3 2 0 0", ellipse, True),
            ("text text hi", text, True),
            ("text black text 'hi there'", text, False),
            ("text inside 5 2.5 5 2.5", text, True),
            ("polygon yellow inside right half", polygon, True),
            ("polygon inside bottom half", polygon, False),
            ("ellipse orange", dict(ellipse, colour=[255, 165, 0]), True),
            ("ellipse '#ffa500'", dict(ellipse, colour=[255, 165, 0]), True),
            ("ellipse 'sky blue'", dict(ellipse, colour=[135, 206, 235]), True),
            ("ellipse SkyBlue", dict(ellipse, colour=[135, 206, 235]), True),
            ("ellipse red", dict(ellipse, colour=[255, 0, 0]), True),
            ("ellipse orange", ellipse, False),
            ("rectangle navy", dict(ellipse, operation="rectangle", outline=[0, 0, 128]), True),
            ("text size 1", dict(text, text_size=1), True),
            ("text size 1", text, False),
            ("text size 0 text hi", text, True),
            ("text bold size 0.5", dict(text, text_size=0.5, bold=True), True),
            ("text bold", text, False),
            ("clear blue", dict(window, operation="clear", colour="blue"), True),
            ("tone 440", TONE, True),
            ("tone 440.4", TONE, True),
            ("tone 441", TONE, False),
            ("tone 440", dict(TONE, sound=0), False),  # started, but it did not play
            ("sound eep.wav", DING, True),
            ("sound sounds/eep.wav", DING, True),
            ("sound sounds", DING, False),
            ("sound boop.wav", DING, False),
            ("sound eep.wav", TONE, False),
            ("tone 440", ellipse, False),
        ]
        for line, call, matches in cases:
            with self.subTest(line=line):
                expectation = self.drawing.expectation(shlex.split(line), "test")
                self.assertEqual(expectation.matches(call), matches)

    def test_what_is_missing_is_told_with_what_was_drawn(self):
        expectation = self.drawing.Expectation(["ellipse", "red", "inside", "left", "half"], "t")
        self.assertEqual(str(expectation), "red ellipse inside the left half")
        self.assertEqual(expectation.described(True), "a red ellipse inside the left half")
        drawn = {"operation": "ellipse", "colour": "red", "window_size": [10, 4],
                 "from": [6, 1], "to": [9, 3]}
        cases = [  # calls, why
            (None, "no red ellipse inside the left half: there is no drawing log (the program "
                   "did not run)"),
            ([], "no red ellipse inside the left half: the program drew nothing"),
            ([dict(drawn, operation="line")], "no red ellipse inside the left half: the "
                                              "program drew no ellipse at all"),
            ([drawn] * 5, "no red ellipse inside the left half; the program drew "
                          + "; ".join(["red ellipse from (6, 1) to (9, 3) cm"] * 3)
                          + " and 2 more"),
        ]
        for calls, why in cases:
            with self.subTest(why=why):
                self.assertEqual(self.drawing.check(expectation, calls), why)
        orange = self.drawing.Expectation(["ellipse", "orange", "size", "1"], "t")
        self.assertEqual(orange.described(True), "an orange ellipse of size 1 cm")
        self.assertEqual(self.drawing.check(orange, [dict(drawn, colour=[1, 2, 3])]),
                         "no orange ellipse of size 1 cm; the program drew rgb(1, 2, 3) ellipse "
                         "from (6, 1) to (9, 3) cm")

    def test_a_missing_sound_is_told_with_what_was_started(self):
        expectation = self.drawing.expectation(["sound", "eep.wav"], "t")
        self.assertEqual(expectation.described(True), 'the sound "eep.wav"')
        self.assertEqual(self.drawing.expectation(["tone", "440"], "t").described(True),
                         "a tone of 440 Hz")
        drawn = {"operation": "ellipse", "colour": "red", "from": [6, 1], "to": [9, 3]}
        cases = [  # calls, why
            ([], 'no sound "eep.wav": the program started nothing'),
            ([drawn, TONE], 'no sound "eep.wav": the program started no sound at all'),
            ([dict(DING, sound=0), dict(DING, file="boop.wav")],
             'no sound "eep.wav"; the program started sound "sounds/eep.wav" (which did not '
             'play); sound "boop.wav"'),
        ]
        for calls, why in cases:
            with self.subTest(why=why):
                self.assertEqual(self.drawing.check(expectation, calls), why)

    def test_an_expectation_that_cannot_be_read_is_a_usage_error(self):
        cases = [  # words, message
            (["circle", "red"], "starts with an operation"),
            (["ellipse", "red", "inside", "1", "2", "3"], '"inside" is not understood here'),
            (["ellipse", "inside", "a", "b", "c", "d"], "inside takes a half or X1 Y1 X2 Y2"),
            (["text", "purplish"], '"purplish" is no colour'),
            (["text", "size", "big"], "size takes a text size in centimetres"),
            (["tone"], "a sound is expected as sound FILE or tone HERTZ"),
            (["sound", "a.wav", "b.wav"], "a sound is expected as sound FILE or tone HERTZ"),
            (["tone", "loud"], 'tone takes a frequency in hertz, such as 440, not "loud"'),
            (["tone", "-440"], 'tone takes a frequency in hertz, such as 440, not "-440"'),
        ]
        for words, message in cases:
            with self.subTest(words=words):
                with self.assertRaises(self.UsageError) as raised:
                    self.drawing.expectation(words, "expect:1")
                self.assertIn(message, str(raised.exception))


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
