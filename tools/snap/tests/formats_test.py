#!/usr/bin/python3
"""The result formats of the grading platforms, each checked against a schema written from the
platform's documentation (schemas/), the steps file's marks that weigh and show the tests, and
the progress line. Records are as `grade` writes them to grade.json, made here or, in
RealClass, by grading a small class with the toolkit installed in a scratch prefix (BUILD_DIR,
SOURCE_DIR as for grade_test.py)."""

import base64
import csv
import json
import os
import pty
import struct
import sys
import tempfile
import termios
import fcntl
import unittest

import jsonschema
from lxml import etree
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from quillby_snap import (autolab, classroom, formats, gradescope, junit, marks,  # noqa: E402
                          platforms, prairielearn, progress, scored, steps)

sys.path.insert(0, HERE)
import grade_test  # noqa: E402

SHOT = "step 1 (shot 'Hello Quillby' window.png)"
CLOSE = "step 2 (close 'Hello Quillby')"
# A title a program chose: quotes, markup, a terminal's escape, a character XML cannot hold.
HOSTILE = 'Hello "Quillby" <&> \x1b[2J\x01 ]]>'


def record(student, status, summary, passed, output="", pictures=(), level="full"):
    """A record of the builds, shot, close and end tests, as grade writes one: passed is one
    bool a test, output the first failed test's reason, level the isolation it was graded
    under."""
    names = ["builds", SHOT, CLOSE, "ends when asked"]
    tests = []
    for name, ok in zip(names, passed):
        test = {"name": name, "passed": ok, "output": "" if ok else output}
        if name == SHOT and ok:
            test["pictures"] = list(pictures)
        tests.append(test)
    return {"student": student, "status": status, "summary": summary,
            "score": sum(passed), "max_score": len(passed), "seconds": 1.234, "tests": tests,
            "program": [f"/out/runs/{student}/build/program"],
            "isolation": {"level": level, "sandbox": "bubblewrap" if level != "container" else
                          "container mode"},
            "pictures": list(pictures)}


MET = record("ada", 0, "2 steps met; ended with status 0", [True] * 4, pictures=["window.png"])
NOT_MET = record("bo", 1, "step 2 (close 'Hello Quillby') not met: no viewable window titled "
                          f"{json.dumps(HOSTILE)}", [True, True, False, True],
                 output=f"no viewable window titled {json.dumps(HOSTILE)}",
                 pictures=["window.png"])
NOT_BUILT = record("cy", 4, "not built: greeting.cpp:9:13: error: expected ';' before '}'",
                   [False] * 4, output="not built")
CRASHED = record(HOSTILE, 3, "2 steps met; crashed (SIGABRT)", [True, True, True, False],
                 output="crashed (SIGABRT)", pictures=["window.png"])
CLASS = [MET, NOT_MET, NOT_BUILT, CRASHED]
MARKED = marks.from_lines([
    'shot "Hello Quillby" window.png  #@ points=3 number=1.1 tags=window,text problem=Shot',
    'close "Hello Quillby"  #@ name="Closes when asked" visibility=after_due_date',
    "#@ builds points=0",
    "#@ every visibility=after_published"], "steps")


def schema(name):
    with open(os.path.join(HERE, "schemas", name)) as file:
        return json.load(file)


def xsd(name):
    return etree.XMLSchema(etree.parse(os.path.join(HERE, "schemas", name)))


class RunFolder(unittest.TestCase):
    """A run folder holding the pictures the records name."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="formats-test-")
        self.folder = self.scratch.name
        Image.new("RGB", (350, 140), "white").save(os.path.join(self.folder, "window.png"))
        with open(os.path.join(self.folder, "compile.log"), "w") as file:
            file.write("greeting.cpp:9:13: error: expected ';' before '}' token\n")

    def tearDown(self):
        self.scratch.cleanup()


class Marks(unittest.TestCase):
    def test_marks_are_read_from_comments_and_leave_the_steps_as_they_were(self):
        lines = ['shot "Hello #@ Quillby" window.png #@ points=2.5 tags="a b",c',
                 "key 'Snap' '#' #@ number=2",
                 "# an ordinary comment",
                 "sleep 10 # not a mark: #@ points=9",
                 "#@ draws points=0.5 problem=Drawing",
                 "#@ every visibility=hidden"]
        with tempfile.TemporaryDirectory() as folder:
            marked, plain = (os.path.join(folder, name) for name in ("marked", "plain"))
            with open(marked, "w") as file:
                file.write("\n".join(lines) + "\n")
            with open(plain, "w") as file:
                file.write('shot "Hello #@ Quillby" window.png\n'
                           "key 'Snap' '#'\n"
                           "sleep 10\n")
            self.assertEqual([str(s) for s in steps.from_script(marked)],
                             [str(s) for s in steps.from_script(plain)])
            read = marks.from_script(marked)
            self.assertEqual(marks.from_script(plain), marks.NONE)
        cases = [  # what, mark
            (read.of_step(1), marks.Mark(points=2.5, tags=("a b", "c"), visibility="hidden")),
            (read.of_step(2), marks.Mark(number="2", visibility="hidden")),
            (read.of_step(3), marks.Mark(visibility="hidden")),
            (read.of("draws"), marks.Mark(points=0.5, problem="Drawing", visibility="hidden")),
            (read.of("builds"), marks.Mark(visibility="hidden")),
        ]
        for found, expected in cases:
            with self.subTest(expected=expected):
                self.assertEqual(found, expected)

    def test_a_mark_that_cannot_be_read_is_a_usage_error_naming_its_line(self):
        cases = [  # line, message
            ("sleep 1 #@ weight=2", '"weight=2" is not a mark'),
            ("sleep 1 #@ points", '"points" is not a mark'),
            ("sleep 1 #@ points=-1", "points takes a number of at least 0"),
            ("sleep 1 #@ points=nan", "points takes a number of at least 0"),
            ("sleep 1 #@ points=1 points=2", "points is given twice"),
            ("sleep 1 #@ visibility=secret", "visibility is one of hidden, after_due_date"),
            ("sleep 1 #@ name='open", "No closing quotation"),
            ("#@ points=1", "names what it marks first"),
            ("#@ nothing points=1", "names what it marks first"),
            ("sleep 1 #@ name=" + "x" * 201, "longer than 200 characters"),
        ]
        for line, message in cases:
            with self.subTest(line=line):
                with self.assertRaises(steps.UsageError) as raised:
                    marks.from_lines(["wait Snap", line], "steps")
                self.assertIn("steps:2: ", str(raised.exception))
                self.assertIn(message, str(raised.exception))
        with self.assertRaises(steps.UsageError) as raised:
            marks.from_lines(["#@ end points=1", "#@ end points=2"], "steps")
        self.assertIn("end is marked twice", str(raised.exception))


    def test_the_guides_marked_steps_read_as_it_says(self):
        with open(os.path.join(HERE, "..", "..", "..", "docs", "snap.md")) as file:
            text = file.read()
        guide = text[text.index("### Marks"):]
        lines = guide.split("```\n", 2)[1].splitlines()
        with tempfile.NamedTemporaryFile("w", suffix=".steps") as file:
            file.write("\n".join(lines) + "\n")
            file.flush()
            self.assertEqual([s.word for s in steps.from_script(file.name)], ["shot", "close"])
            read = marks.from_script(file.name)
        self.assertEqual(read.of_step(1), marks.Mark(points=3, number="1.1",
                                                     tags=("window", "text"),
                                                     visibility="after_published"))
        self.assertEqual(read.of_step(2), marks.Mark(name="Closes when asked",
                                                     visibility="after_due_date"))
        self.assertEqual(read.of("builds").points, 0)


class Gradescope(unittest.TestCase):
    def test_without_marks_the_results_are_as_formats_writes_them(self):
        for record_ in CLASS:
            with self.subTest(student=record_["student"]):
                written = formats.gradescope_student(record_)
                self.assertEqual(gradescope.student(written, record_), written)
        whole = formats.gradescope_class(CLASS)
        self.assertEqual(gradescope.whole_class(whole, CLASS), whole)

    def test_marks_weigh_show_number_and_tag_the_tests(self):
        results = gradescope.student(formats.gradescope_student(NOT_MET), NOT_MET, MARKED)
        jsonschema.validate(results, schema("gradescope-results.schema.json"))
        builds, shot, close, end = results["tests"]
        self.assertEqual((builds["max_score"], builds["score"]), (0, 0))
        self.assertEqual((shot["max_score"], shot["score"], shot["number"], shot["tags"]),
                         (3, 3, "1.1", ["window", "text"]))
        self.assertEqual((close["name"], close["score"], close["visibility"]),
                         ("Closes when asked", 0, "after_due_date"))
        self.assertEqual(end["visibility"], "after_published")
        self.assertEqual(results["score"], 4)
        whole = gradescope.whole_class(formats.gradescope_class(CLASS), CLASS, MARKED)
        jsonschema.validate(whole, schema("gradescope-results.schema.json"))
        self.assertIn("bo: Closes when asked", [t["name"] for t in whole["tests"]])


class PrairieLearn(RunFolder):
    def test_a_graded_student_has_a_score_from_0_to_1_and_points_a_test(self):
        cases = [  # record, marks, score, points of each test
            (MET, marks.NONE, 1.0, [1, 1, 1, 1]),
            (NOT_MET, marks.NONE, 0.75, [1, 1, 0, 1]),
            (NOT_MET, MARKED, 4 / 5, [0, 3, 0, 1]),
            (CRASHED, MARKED, 4 / 5, [0, 3, 1, 0]),
        ]
        for record_, marked, score, points in cases:
            with self.subTest(student=record_["student"], marked=marked is MARKED):
                results = prairielearn.results(record_, self.folder, marked)
                jsonschema.validate(results, schema("prairielearn-results.schema.json"))
                self.assertTrue(results["gradable"])
                self.assertAlmostEqual(results["score"], score)
                self.assertEqual([t["points"] for t in results["tests"]], points)
        shot = prairielearn.results(MET, self.folder, marks.NONE)["tests"][1]
        self.assertTrue(shot["images"][0]["url"].startswith("data:image/png;base64,iVBOR"))
        self.assertEqual(shot["images"][0]["label"], "window.png")

    def test_a_program_not_built_is_not_gradable_and_says_why(self):
        results = prairielearn.results(NOT_BUILT, self.folder, MARKED)
        jsonschema.validate(results, schema("prairielearn-results.schema.json"))
        self.assertEqual((results["gradable"], results["format_errors"]),
                         (False, [NOT_BUILT["summary"]]))
        self.assertNotIn("score", results)
        self.assertIn("expected ';' before '}' token", results["output"])

    def test_pictures_that_would_pass_1_mb_are_named_instead(self):
        noise = Image.frombytes("RGB", (400, 400), os.urandom(400 * 400 * 3))
        names = [f"big{n}.png" for n in range(4)]
        for name in names:
            noise.save(os.path.join(self.folder, name))
        os.symlink("/etc/passwd", os.path.join(self.folder, "link.png"))
        big = record("dee", 0, "met", [True] * 4, pictures=names + ["link.png", "../x.png"])
        path = os.path.join(self.folder, "results.json")
        prairielearn.write(big, self.folder, path)
        self.assertLessEqual(os.path.getsize(path), prairielearn.LIMIT)
        with open(path) as file:
            shot = json.load(file)["tests"][1]
        self.assertEqual([i["label"] for i in shot["images"]], names[:1])
        for name in names[1:] + ["link.png", "../x.png"]:
            self.assertIn(f"picture {name} not attached", shot["message"])


    def test_a_flood_of_long_messages_still_fits_in_1_mb(self):
        flood = dict(NOT_MET, tests=[{"name": f"step {n} (sleep 1)", "passed": False,
                                      "output": "\u00e9" * 20000} for n in range(1, 200)])
        results = prairielearn.results(flood, self.folder)
        self.assertLessEqual(len(prairielearn.dumps(results).encode()), prairielearn.LIMIT)
        self.assertEqual(len(results["tests"]), 199)


class Classroom(unittest.TestCase):
    def test_the_result_decodes_to_the_graders_json_and_the_reporters_points(self):
        cases = [  # record, marks, status, points, max points
            (MET, marks.NONE, "pass", 4, 4),
            (NOT_MET, MARKED, "fail", 4, 5),
            (NOT_BUILT, marks.NONE, "error", 0, 4),
        ]
        for record_, marked, status, points, most in cases:
            with self.subTest(student=record_["student"]):
                line = classroom.encoded(record_, marked)
                self.assertRegex(line, r"^[A-Za-z0-9+/]+=*$")
                result = json.loads(base64.b64decode(line))
                jsonschema.validate(result, schema("github-classroom-result.schema.json"))
                self.assertEqual(result["status"], status)
                # What the reporter tells Classroom: the tests' scores, of the max_score.
                self.assertEqual((sum(t["score"] for t in result["tests"]), result["max_score"]),
                                 (points, most))
        hostile = json.loads(base64.b64decode(classroom.encoded(NOT_MET, marks.NONE)))
        self.assertEqual(hostile["tests"][2]["message"], NOT_MET["tests"][2]["output"])


class JUnit(unittest.TestCase):
    def test_the_xml_fits_codegrade_and_the_common_schema_whatever_the_titles(self):
        common = etree.fromstring(junit.junit(CLASS, MARKED).encode())
        self.assertTrue(xsd("junit.xsd").validate(common), xsd("junit.xsd").error_log)
        document = etree.fromstring(junit.junit(CLASS, MARKED, properties=False).encode())
        for name in ("codegrade-junit.xsd", "junit.xsd"):
            with self.subTest(schema=name):
                checker = xsd(name)
                self.assertTrue(checker.validate(document), checker.error_log)
        self.assertEqual(document.findall(".//properties"), [])
        suites = {s.get("name"): s for s in document}
        self.assertEqual(suites["cy"].get("errors"), "4")
        self.assertEqual(suites["bo"].get("failures"), "1")
        self.assertIn("Closes when asked",
                      [c.get("name") for c in suites["bo"].findall("testcase")])
        # XML keeps all of a title but the character it cannot hold.
        self.assertIn(HOSTILE.replace("\x01", "\ufffd").replace("\x1b", "\ufffd"), suites)

    def test_without_marks_each_test_of_the_record_is_a_case_under_its_own_name(self):
        document = etree.fromstring(junit.junit(CLASS).encode())
        for record_, suite in zip(CLASS, document):
            with self.subTest(student=record_["student"]):
                self.assertEqual([c.get("name") for c in suite.findall("testcase")],
                                 [formats.clean(t["name"]) for t in record_["tests"]])
                failed = sum(1 for t in record_["tests"] if not t["passed"])
                kind = "errors" if record_["status"] == 4 else "failures"
                self.assertEqual(suite.get(kind), str(failed))

    def test_codegrade_gets_the_file_where_its_variable_says(self):
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "results.xml")
            self.assertFalse(junit.write_for_codegrade([MET], {}))
            self.assertTrue(junit.write_for_codegrade([MET], {junit.LOCATION: path}))
            self.assertTrue(xsd("codegrade-junit.xsd").validate(etree.parse(path)))


class Autolab(unittest.TestCase):
    def test_the_autoresult_is_one_line_of_scores_by_problem_and_the_scoreboard(self):
        cases = [  # record, marks, scores
            (MET, marks.NONE, {"Correctness": 4}),
            (NOT_MET, MARKED, {"Correctness": 1, "Shot": 3}),
            (NOT_BUILT, marks.NONE, {"Correctness": 0}),
        ]
        for record_, marked, scores in cases:
            with self.subTest(student=record_["student"]):
                line = autolab.autoresult(record_, marked)
                self.assertNotIn("\n", line)
                self.assertTrue(line.isascii())
                result = json.loads(line)
                jsonschema.validate(result, schema("autolab-autoresult.schema.json"))
                self.assertEqual(result["scores"], scores)
                self.assertEqual(result["scoreboard"], [sum(scores.values()), 1.23])


class Platforms(RunFolder):
    def test_marks_kept_in_the_record_write_what_the_steps_files_marks_write(self):
        self.assertEqual(scored.with_marks(NOT_MET, marks.NONE), NOT_MET)
        # As grade.json keeps the record, and merge reads it back without the steps file.
        kept = json.loads(json.dumps(scored.with_marks(NOT_MET, MARKED)))
        self.assertEqual(kept["tests"][1]["marks"], {"points": 3, "number": "1.1",
                                                     "tags": ["window", "text"],
                                                     "problem": "Shot",
                                                     "visibility": "after_published"})
        writers = {
            "prairielearn": lambda r, m: prairielearn.results(r, self.folder, m),
            "classroom": classroom.result,
            "autolab": autolab.autoresult,
            "junit": lambda r, m: junit.junit([r], m),
            "gradescope": lambda r, m: gradescope.student(formats.gradescope_student(r), r, m),
        }
        for name, writer in writers.items():
            with self.subTest(writer=name):
                self.assertEqual(writer(kept, marks.NONE), writer(NOT_MET, MARKED))

    def test_every_platforms_files_are_written_for_a_student_and_the_class(self):
        records = [scored.with_marks(r, MARKED) for r in CLASS]
        for record_ in records:
            platforms.write_student(record_, self.folder)
            with open(os.path.join(self.folder, "prairielearn.json")) as file:
                jsonschema.validate(json.load(file), schema("prairielearn-results.schema.json"))
            with open(os.path.join(self.folder, "results.json")) as file:
                jsonschema.validate(json.load(file), schema("gradescope-results.schema.json"))
            with open(os.path.join(self.folder, "classroom.b64")) as file:
                jsonschema.validate(json.loads(base64.b64decode(file.read())),
                                    schema("github-classroom-result.schema.json"))
            with open(os.path.join(self.folder, "autolab.json")) as file:
                jsonschema.validate(json.loads(file.read().splitlines()[-1]),
                                    schema("autolab-autoresult.schema.json"))
        location = os.path.join(self.folder, "codegrade.xml")
        platforms.write_class(records, [self.folder] * len(records), self.folder,
                              {junit.LOCATION: location})
        for name in ("results.json", "junit.xml", "grades.csv", "report.html", "codegrade.xml"):
            self.assertTrue(os.path.isfile(os.path.join(self.folder, name)), name)
        self.assertTrue(xsd("codegrade-junit.xsd").validate(etree.parse(location)))


class Levels(RunFolder):
    """A merge of grades made under different isolation levels: each student's own, and the
    class's set, in every file."""

    # Each student's level, as a merge of shards graded on different platforms may join them.
    GRADED = [dict(MET, isolation={"level": "full", "sandbox": "bubblewrap"}),
              dict(NOT_MET, isolation={"level": "container", "sandbox": "container mode"}),
              dict(NOT_BUILT, isolation={"sandbox": "not run", "level": "container"}),
              dict(CRASHED, isolation={"level": "shared-proc", "sandbox": "bubblewrap"})]
    LEVELS = ["full", "container", "container", "shared-proc"]
    WORDS = {"full": "isolation full (level 1)", "container": "isolation container (level 3)",
             "shared-proc": "isolation shared-proc (level 2)"}
    MIXED = ("isolation differs: full (level 1) for 1, shared-proc (level 2) for 1, "
             "container (level 3) for 2 students")

    def read(self, name, decode=lambda text: text):
        with open(os.path.join(self.folder, name), encoding="utf-8") as file:
            return decode(file.read())

    def test_every_students_file_names_the_level_and_keeps_to_its_schema(self):
        def classroom_result(text):
            return json.loads(base64.b64decode(text))

        def autolab_lines(text):
            lines = text.splitlines()
            return {"said": lines[:-1], "result": json.loads(lines[-1])}

        files = [  # file, how it reads, schema, where the level is named
            ("results.json", json.loads, "gradescope-results.schema.json",
             lambda r: (r["extra_data"]["isolation level"], r["output"].splitlines()[-1])),
            ("prairielearn.json", json.loads, "prairielearn-results.schema.json",
             lambda r: (None, r["message"].splitlines()[-1])),
            ("classroom.b64", classroom_result, "github-classroom-result.schema.json",
             lambda r: (None, r["tests"][0]["message"].splitlines()[-1])),
            ("autolab.json", autolab_lines, "autolab-autoresult.schema.json",
             lambda r: (None, r["said"][-1].removeprefix("quillby-snap: "))),
        ]
        for record_, level in zip(self.GRADED, self.LEVELS):
            platforms.write_student(scored.with_marks(record_, MARKED), self.folder)
            for name, decode, checked, named in files:
                with self.subTest(student=record_["student"], file=name):
                    read = self.read(name, decode)
                    jsonschema.validate(read["result"] if name == "autolab.json" else read,
                                        schema(checked))
                    key, words = named(read)
                    self.assertIn(key, (None, level))
                    self.assertEqual(words, self.WORDS[level])

    def test_the_class_files_name_each_students_level_and_the_classs_set(self):
        location = os.path.join(self.folder, "codegrade.xml")
        runs = []  # each student's run folder, where the report reads the record
        for record_ in self.GRADED:
            runs.append(os.path.join(self.folder, "runs", str(len(runs))))
            os.makedirs(runs[-1])
            formats.write_json(record_, os.path.join(runs[-1], "grade.json"))
        platforms.write_class(self.GRADED, runs, self.folder, {junit.LOCATION: location})
        results = self.read("results.json", json.loads)
        jsonschema.validate(results, schema("gradescope-results.schema.json"))
        self.assertEqual(results["output"].splitlines()[-1], self.MIXED)
        self.assertEqual(results["extra_data"], {
            "isolation levels": ["full", "shared-proc", "container"],
            "isolation by student": {r["student"]: level
                                     for r, level in zip(self.GRADED, self.LEVELS)}})
        common = etree.parse(os.path.join(self.folder, "junit.xml"))
        self.assertTrue(xsd("junit.xsd").validate(common), xsd("junit.xsd").error_log)
        codegrade = etree.parse(location)
        self.assertTrue(xsd("codegrade-junit.xsd").validate(codegrade))
        self.assertEqual(codegrade.findall(".//properties"), [])
        for document in (common, codegrade):
            said = [s.find("system-out").text.splitlines()[-1] for s in document.getroot()]
            self.assertEqual(said, [self.WORDS[level] for level in self.LEVELS])
        self.assertEqual([(p.get("name"), p.get("value")) for p in common.iter("property")],
                         [("isolation", level) for level in self.LEVELS])
        rows = list(csv.reader(self.read("grades.csv").splitlines()))
        self.assertEqual(rows[0], ["student", "status", "score", "max_score", "time", "summary",
                                   "isolation"])
        self.assertEqual([row[-1] for row in rows[1:]], self.LEVELS)
        page = self.read("report.html")
        mixed = self.MIXED.replace("students", "runs")  # the report is a page of runs
        self.assertLess(page.index(f'<p class="isolation">{mixed}</p>'),
                        page.index("<table>"))
        for level in self.LEVELS:
            self.assertIn(f"<p>{self.WORDS[level]}; sandbox: ", page)

    def test_one_level_is_named_alone_and_a_level_the_tool_has_not_is_unknown(self):
        cases = [  # the records' levels, what the class's files say
            (["container", "container"], "isolation container (level 3)"),
            (["none"], "isolation none (level 4)"),
            (["<b>forged</b>", None], "isolation unknown"),
            (["full", "<b>forged</b>"], "isolation differs: full (level 1) for 1, unknown "
                                        "for 1 students"),
            ([], ""),
        ]
        for named, said in cases:
            with self.subTest(levels=named):
                graded = [dict(MET, student=f"s{n}", isolation={"level": level})
                          for n, level in enumerate(named)]
                self.assertEqual(formats.class_level_words(graded), said)
                self.assertTrue(all(formats.level(r) in ("none", "container", "full",
                                                         "unknown") for r in graded))
        self.assertEqual(formats.level(dict(MET, isolation="full")), "unknown")
        self.assertEqual(formats.level({k: v for k, v in MET.items() if k != "isolation"}),
                         "unknown")


class PtyStream:
    """A pseudo-terminal of a given width: the stream a grader writes to, and what shows."""

    def __init__(self, columns):
        self.master, slave = pty.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 24, columns, 0, 0))
        self.stream = os.fdopen(slave, "w", encoding="utf-8")

    def read(self):
        self.stream.flush()
        data = b""
        while True:
            try:
                os.set_blocking(self.master, False)
                chunk = os.read(self.master, 65536)
            except BlockingIOError:
                return data.decode()
            data += chunk

    def close(self):
        self.stream.close()
        os.close(self.master)


class Progress(unittest.TestCase):
    def test_elsewhere_every_student_gets_todays_line_and_nothing_more(self):
        with tempfile.TemporaryFile("w+") as file:
            self.assertFalse(progress.on_terminal(file, {"TERM": "xterm"}))
            shown = progress.Progress(2, file, progress.on_terminal(file))
            shown.graded("quillby-snap: ada: 1 step met; ended with status 0 (1.31 s)", False)
            shown.graded(f"quillby-snap: {HOSTILE}: crashed (0.2 s)", True)
            shown.close()
            file.seek(0)
            self.assertEqual(file.read(), "quillby-snap: ada: 1 step met; ended with status 0 "
                                          f"(1.31 s)\nquillby-snap: {HOSTILE}: crashed (0.2 s)\n")

    def test_on_a_terminal_one_line_is_rewritten_with_the_time_left(self):
        terminal = PtyStream(60)
        self.addCleanup(terminal.close)
        self.assertTrue(progress.on_terminal(terminal.stream, {"TERM": "xterm"}))
        self.assertFalse(progress.on_terminal(terminal.stream, {"TERM": "dumb"}))
        now = [100.0]
        shown = progress.Progress(300, terminal.stream, True, clock=lambda: now[0])
        self.assertEqual(terminal.read(), "\r\x1b[Kquillby-snap: graded 0 of 300, 0 failed")
        now[0] += 2
        shown.graded("quillby-snap: ada: met (1 s)", False)
        self.assertEqual(terminal.read(), "\r\x1b[Kquillby-snap: graded 1 of 300, 0 failed, "
                                          "about 9 min 58 s l")  # cut to the width, less one
        now[0] += 18
        shown.graded(f"quillby-snap: {HOSTILE}: crashed (1 s)", True)
        said = terminal.read()
        self.assertNotIn("\x1b[2J", said)
        self.assertNotIn("\x01", said)
        # A pty turns each line's end into \r\n.
        self.assertEqual(said, '\r\x1b[Kquillby-snap: Hello "Quillby" <&> \\x1b[2J\\x01 ]]>: '
                               "crashed (1 s)\r\n\r\x1b[Kquillby-snap: graded 2 of 300, 1 "
                               "failed, about 49 min 40 s ")
        shown.close()
        self.assertEqual(terminal.read(), "\r\x1b[K")

    def test_durations_read_as_a_person_says_them(self):
        cases = [(0, "0 s"), (59.4, "59 s"), (60, "1 min 0 s"), (125, "2 min 5 s"),
                 (3600, "1 h 0 min"), (3 * 3600 + 190, "3 h 3 min"), (-5, "0 s")]
        for seconds, text in cases:
            with self.subTest(seconds=seconds):
                self.assertEqual(progress.duration(seconds), text)


class RealClass(unittest.TestCase):
    """A class graded for real with a marked steps file, and every format over its records."""

    GREETING = grade_test.GREETING.replace("TEXT", "hi")

    @classmethod
    def setUpClass(cls):
        grade_test.setUpModule()  # the toolkit installed in a scratch folder of its own
        cls.scratch = grade_test.SCRATCH
        students = {"ada": cls.GREETING, "cy": cls.GREETING.replace("return 0;", "return 0")}
        grade_test.make_class(cls.scratch, {student: {"greeting.cpp": source}
                                            for student, source in students.items()})
        cls.steps = os.path.join(cls.scratch, "steps")
        with open(cls.steps, "w") as file:  # marked, in place of the plain one
            file.write('shot "Hello Quillby" window.png  #@ points=3 visibility=visible\n'
                       'close "Hello Quillby"  #@ name="Closes when asked"\n#@ builds points=0\n')
        cls.result = grade_test.snap("grade", "class", "--steps", "steps", "--out", "out",
                                     "--timeout", "5", cwd=cls.scratch)
        cls.records = []
        for student in sorted(students):
            with open(os.path.join(cls.scratch, "out", "runs", student, "grade.json")) as file:
                cls.records.append(json.load(file))

    @classmethod
    def tearDownClass(cls):
        grade_test.tearDownModule()

    def test_a_marked_steps_file_grades_as_a_plain_one_and_every_format_takes_the_records(self):
        self.assertEqual(self.result.returncode, 0, self.result.stdout + self.result.stderr)
        self.assertEqual([r["status"] for r in self.records], [0, 4])
        marked = marks.from_script(self.steps)
        ada, cy = self.records
        run = os.path.join(self.scratch, "out", "runs", "ada")
        results = prairielearn.results(ada, run, marked)
        jsonschema.validate(results, schema("prairielearn-results.schema.json"))
        self.assertEqual(results["score"], 1.0)
        self.assertTrue(results["tests"][1]["images"][0]["url"].startswith("data:image/png"))
        cy_results = prairielearn.results(cy, os.path.join(self.scratch, "out", "runs", "cy"),
                                          marked)
        self.assertFalse(cy_results["gradable"])
        self.assertIn("error", cy_results["output"])
        for record_ in self.records:
            result = json.loads(base64.b64decode(classroom.encoded(record_, marked)))
            jsonschema.validate(result, schema("github-classroom-result.schema.json"))
            jsonschema.validate(json.loads(autolab.autoresult(record_, marked)),
                                schema("autolab-autoresult.schema.json"))
            gradescope_results = gradescope.student(formats.gradescope_student(record_),
                                                    record_, marked)
            jsonschema.validate(gradescope_results, schema("gradescope-results.schema.json"))
        self.assertEqual(json.loads(autolab.autoresult(ada, marked))["scores"],
                         {"Correctness": 5})
        document = etree.fromstring(junit.junit(self.records, marked).encode())
        self.assertTrue(xsd("junit.xsd").validate(document))
        codegrade = etree.fromstring(junit.junit(self.records, marked, False).encode())
        self.assertTrue(xsd("codegrade-junit.xsd").validate(codegrade))
        # A class graded here is graded under one level, which every file names.
        level = self.records[0]["isolation"]["level"]
        self.assertEqual({formats.level(r) for r in self.records}, {level})
        self.assertEqual(formats.class_level_words(self.records), formats.level_words(level))
        self.assertEqual([p.get("value") for p in document.iter("property")], [level] * 2)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
