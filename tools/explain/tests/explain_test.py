#!/usr/bin/python3
"""The explainer's tests: broken programs built through an installed quillby-config
--compile (QUILLBY_PREFIX names the prefix; CXX the compiler, as quillby-config takes it),
each checked for the place it shows, the explanation it gives and the compiler's status."""

import csv
import json
import os
import pty
import re
import select
import shlex
import signal
import subprocess
import sys
import tempfile
import time
import unittest
from concurrent.futures import ThreadPoolExecutor
from dataclasses import dataclass
from typing import Dict, List, Optional, Sequence, Tuple

PREFIX = os.environ["QUILLBY_PREFIX"]
CONFIG = os.path.join(PREFIX, "bin", "quillby-config")
EXPLAIN_HOME = os.path.join(PREFIX, "share", "quillby", "explain")
EXPLAINER = os.path.join(EXPLAIN_HOME, "quillby-explain")
COMPILER = shlex.split(os.environ.get("CXX", "c++"))
sys.path.insert(0, EXPLAIN_HOME)

from quillby_explain import calls, match, table  # noqa: E402
from quillby_explain.report import report  # noqa: E402
from quillby_explain.sources import Sources  # noqa: E402

HINT = "Quillby explains: "
# Every program's first three lines; a case's own lines start at line 4.
WINDOW = '#include <quillby.h>\n\nSimpleWindow win("Hello", 10.0, 4.0, Position(2.0, 2.0));\n'
CORRECT = WINDOW + """
int ApiMain() {
    win.Open();
    win.RenderRectangle(Position(1.0, 1.0), Position(4.0, 3.0), Blue, true);
    return 0;
}
"""
# Routes of a program built without quillby-config: with none of its flags, with the
# compiler's alone, and with only the toolkit's library for the linker.
PLAIN = ("-std=c++17", "broken.cpp", "-o", "broken")
CFLAGS = ("-std=c++17", "-I" + os.path.join(PREFIX, "include"), "broken.cpp", "-o", "broken")
LIBRARY = ("-L" + os.path.join(PREFIX, "lib"), "-lquillby")


@dataclass(frozen=True)
class Case:
    """A broken program, broken.cpp, and what building it must show: the explanation's row
    (None for a message the table does not know), the place shown ("broken.cpp:6:15", or
    None for a message that has none), words the explanation (or, for an unknown message,
    g++'s message) holds, and the build's status. quillby-config is given file (the program
    is always broken.cpp) and then options; a route other than quillby-config's is the
    explainer run on the compiler with these arguments."""

    row: Optional[str]
    source: str
    place: Optional[str]
    says: str
    status: int = 1
    options: Tuple[str, ...] = ()
    route: Optional[Tuple[str, ...]] = None
    file: str = "broken.cpp"


@dataclass(frozen=True)
class Built:
    status: int
    stdout: str
    stderr: str
    folder: str

    def hint(self) -> str:
        lines = [line[len(HINT):] for line in self.stderr.splitlines() if line.startswith(HINT)]
        return lines[0] if len(lines) == 1 else ""


def build(case: Case, folder: str, environment: Optional[Dict[str, str]] = None) -> Built:
    """Writes the case's program into the folder and builds it as the case says."""
    with open(os.path.join(folder, "broken.cpp"), "w") as out:
        out.write(case.source)
    if case.route is None:
        command = [CONFIG, "--compile", case.file, *case.options]
    else:
        command = [EXPLAINER, "--", *COMPILER, *case.route]
    result = bounded(command, folder, environment)
    return Built(result.returncode, result.stdout, result.stderr, folder)


def bounded(command: Sequence[str], folder: str,
            environment: Optional[Dict[str, str]] = None) -> "subprocess.CompletedProcess[str]":
    """The command's run, in a session of its own that is killed whole after two minutes, so
    that no compiler outlives a test."""
    process = subprocess.Popen(command, cwd=folder, env=environment, text=True,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               start_new_session=True)
    try:
        stdout, stderr = process.communicate(timeout=120)
    except subprocess.TimeoutExpired:
        os.killpg(process.pid, signal.SIGKILL)
        process.communicate()
        raise
    return subprocess.CompletedProcess(command, process.returncode, stdout, stderr)


def row_sentence(key: str, whole: bool = True) -> "re.Pattern[str]":
    """The row's explanation, any value in each of its fields; all of the line, if whole."""
    rows = [row for row in table.ROWS if row.key == key]
    literal = re.escape(rows[0].text)
    return re.compile(re.sub(r"\\\{\w+\\\}", ".*?", literal) + ("$" if whole else ""))


class CaseTable(unittest.TestCase):
    """Builds the class's cases in parallel, each in a folder of its own, and checks them."""

    cases: Sequence[Case] = ()

    @classmethod
    def setUpClass(cls) -> None:
        cls.scratch = tempfile.TemporaryDirectory(prefix="explain-test-")
        folders = []
        for number in range(len(cls.cases)):
            folders.append(os.path.join(cls.scratch.name, str(number)))
            os.mkdir(folders[-1])
        with ThreadPoolExecutor(4) as pool:
            cls.built = list(pool.map(build, cls.cases, folders))

    @classmethod
    def tearDownClass(cls) -> None:
        cls.scratch.cleanup()

    def test_each_program_shows_its_first_error_explained(self) -> None:
        for case, built in zip(self.cases, self.built):
            with self.subTest(row=case.row, says=case.says):
                shown = built.stderr
                self.assertEqual(built.status, case.status, shown)
                self.assertEqual(built.stdout, "")
                # A program that built, with a warning, is there to run.
                self.assertEqual(os.path.exists(os.path.join(built.folder, "broken")),
                                 case.status == 0)
                places = re.findall(r"^([^\s:]+:\d+:\d+): ", shown, re.MULTILINE)
                if case.place is None:
                    self.assertFalse([p for p in places if p.startswith("broken.cpp")], shown)
                else:
                    self.assertIn(case.place, places, shown)
                if case.row is None:
                    self.assertNotIn(HINT, shown)
                    self.assertIn(case.says, shown)
                else:
                    self.assertRegex(built.hint(), row_sentence(case.row))
                    self.assertIn(case.says, built.hint())


def program(body: str) -> str:
    """A program that opens its window, with the body from line 4 on."""
    return WINDOW + body


class QuillbyMistakes(CaseTable):
    cases = (
        Case("source_missing", CORRECT, None, "There is no file brokn.cpp", file="brokn.cpp"),
        Case("quillby_h_not_found", CORRECT, "broken.cpp:1:10", "quillby-config --compile",
             route=PLAIN),
        Case("missing_header", CORRECT.replace("<quillby.h>", "<quillby.h>\n#include <iostrem>")
             .replace("\n\nSimple", "\nSimple"), "broken.cpp:2:10",
             "There is no header called iostrem"),
        Case("misspelt_quillby_h", CORRECT.replace("quillby.h", "Quillby.h"), "broken.cpp:1:10",
             "There is no header called Quillby.h"),
        Case("no_quillby_include", CORRECT.replace("#include <quillby.h>", ""), "broken.cpp:3:1",
             "SimpleWindow is one of Quillby's names"),
        Case("apimain_signature", program("\nvoid ApiMain() {\n    win.Open();\n}\n"),
             "broken.cpp:5:6", "void ApiMain() is not that"),
        Case("callback_type", program("""
void DrawDot(const Position& where) {
    win.RenderEllipse(where, where + Position(0.2, 0.2), Red, true);
}

int ApiMain() {
    win.Open();
    win.SetMouseClickCallback(DrawDot);
    return 0;
}
"""), "broken.cpp:11:31", "yours is void DrawDot(const Position&). Make it exactly "
             "int DrawDot(const Position&), and end it with return 0;"),
        Case("callback_type", program("""
int Tick() {
    return 0;
}

int ApiMain() {
    win.Open();
    win.SetMouseClickCallback(Tick);
    return 0;
}
"""), "broken.cpp:11:31", "as int Tick(const Position&), and yours is int Tick()."),
        Case("callback_called", program("""
int Tick() {
    return 0;
}

int ApiMain() {
    win.Open();
    win.SetTimerCallback(Tick());
    return 0;
}
"""), "broken.cpp:11:30", "Write Tick without the brackets"),
        Case("quillby_call_arguments", program("""
int ApiMain() {
    win.Open();
    win.RenderRectangle(Position(1.0, 1.0), Position(4.0, 3.0), Red);
    return 0;
}
"""), "broken.cpp:7:24", "RenderRectangle takes 4 or 5 values, and this call gives it 3 "
             "(Position, Position, color)"),
        Case("quillby_call_arguments", program("""
int ApiMain() {
    win.Open();
    win.RenderLine(Position(1), Position(4.0, 3.0), Red, 0.1);
    return 0;
}
"""), "broken.cpp:7:30", "Position takes 2 values, and this call gives it 1 (int)"),
        Case("quillby_call_arguments", program("""
int ApiMain() {
    win.Open();
    Terminate(1);
    return 0;
}
"""), "broken.cpp:7:14", "Terminate takes nothing, and this call gives it too many"),
        Case("quillby_call_argument_type", program("""
int ApiMain() {
    win.Open();
    win.RenderLine(Position(1.0, 1.0), Position(4.0, 3.0), "red", 0.1);
    return 0;
}
"""), "broken.cpp:7:60", "Argument 3 of RenderLine"),
        Case("position_brackets", program("""
int ApiMain() {
    win.Open();
    win.RenderEllipse(Position[1, 2], Position(4.0, 3.0), Red, true);
    return 0;
}
"""), "broken.cpp:7:31", "Position(1, 2), not Position[1, 2]"),
        Case("colour_case", CORRECT.replace("Blue", "blue"), "broken.cpp:7:65", "write Blue."),
        Case("colour_unknown", CORRECT.replace("Blue", "Orange"), "broken.cpp:7:65",
             "and Orange is not one of them"),
        Case("no_such_member", CORRECT.replace("RenderRectangle", "RenderRectangel"),
             "broken.cpp:7:9", "Write RenderRectangle, as g++ suggests."),
        Case("no_member", CORRECT.replace("win.Open()", "win.Show()"), "broken.cpp:6:9",
             "A SimpleWindow has nothing called Show"),
        Case("declared_as_function", """#include <quillby.h>

SimpleWindow win();

int ApiMain() {
    win.Open();
    return 0;
}
""", "broken.cpp:6:9", "SimpleWindow win();, make it a function"),
        Case("missing_call_brackets", CORRECT.replace("win.Open()", "win.Open"),
             "broken.cpp:6:9", "Write Open()."),
    )


class LanguageMistakes(CaseTable):
    cases = (
        Case("missing_semicolon_after_type", program("""
struct Ball {
    float x;
}

int ApiMain() {
    return 0;
}
"""), "broken.cpp:7:2", "A struct ends with a semicolon"),
        Case("missing_semicolon", CORRECT.replace("win.Open();", "win.Open()"),
             "broken.cpp:6:15", "Add ; where g++ shows it."),
        Case("missing_brace", CORRECT.replace("    return 0;\n}", "    return 0;\n"),
             "broken.cpp:8:14", "a { has no matching }"),
        Case("extra_brace", CORRECT + "}\n", "broken.cpp:10:1", "there is one too many"),
        Case("missing_parenthesis", CORRECT.replace("Blue, true)", "Blue, true"),
             "broken.cpp:7:75", "A ( has no matching )"),
        Case("condition_brackets", program("""
int ApiMain() {
    int x = 1;
    if x == 1 {
        win.Open();
    }
    return 0;
}
"""), "broken.cpp:7:8", "as in if (x == 1)"),
        Case("stray_character", CORRECT.replace('"Hello"', "“Hello”"), "broken.cpp:3:18",
             "The line holds “"),
        Case("unterminated_text", CORRECT.replace('"Hello"', '"Hello'), "broken.cpp:3:18",
             'A text opened with " is not closed'),
        Case("std_name", program("""
int ApiMain() {
    cout << "hello";
    return 0;
}
"""), "broken.cpp:6:5", "write std::cout, and put #include <iostream> at the top"),
        Case("std_header", program("""
int ApiMain() {
    std::cout << "hello";
    return 0;
}
"""), "broken.cpp:6:10", "std::cout is in the header <iostream>"),
        Case("near_miss", program("""
int ApiMain() {
    int score = 0;
    scroe = 2;
    return score;
}
"""), "broken.cpp:7:5", "Write score, as g++ suggests"),
        Case("undeclared", program("""
int ApiMain() {
    total = 2;
    return 0;
}
"""), "broken.cpp:6:5", "Nothing called total is declared"),
        Case("not_a_type", program("\nwin.Open();\n\nint ApiMain() {\n    return 0;\n}\n"),
             "broken.cpp:5:1", "win is not a type it knows"),
        Case("outside_function", program("\nif (true) {\n}\n\nint ApiMain() {\n    return 0;\n}\n"),
             "broken.cpp:5:1", "outside every function"),
        Case("else_without_if", program("""
int ApiMain() {
    int x = 1;
    if (x == 1)
        x = 2;
        win.Open();
    else
        x = 3;
    return 0;
}
"""), "broken.cpp:10:5", "This else has no if just before it"),
        Case("assignment_in_condition", program("""
int ApiMain() {
    int x = 1;
    if (x = 2)
        win.Open();
    return 0;
}
"""), "broken.cpp:7:11", "Write == to compare", status=0, options=("-Wall",)),
        Case("missing_return", program("""
int Tick() {
    win.Open();
}

int ApiMain() {
    return 0;
}
"""), "broken.cpp:7:1", "End it with return 0;", status=0),
        Case("return_in_void", program("""
void Tick() {
    return 0;
}

int ApiMain() {
    return 0;
}
"""), "broken.cpp:6:12", "make it return an int"),
        Case("text_for_char", program("""
int ApiMain() {
    char answer = "y";
    return answer;
}
"""), "broken.cpp:6:19", "one character takes single quotes"),
        Case("several_characters", program("""
int ApiMain() {
    char answer = 'yes';
    return answer;
}
"""), "broken.cpp:6:19", "Put a word in double quotes", status=0),
        Case("char_for_text", program("""
#include <string>

int ApiMain() {
    std::string answer = 'y';
    return 0;
}
"""), "broken.cpp:8:26", "a std::string holds a text"),
        Case("not_assignable", program("""
int ApiMain() {
    int x = 1;
    if (x + 1 = 2)
        win.Open();
    return 0;
}
"""), "broken.cpp:7:11", "To compare, write =="),
        Case("adding_texts", program("""
#include <string>

int ApiMain() {
    std::string title = "Score: " + "points";
    return 0;
}
"""), "broken.cpp:8:35", "Two quoted texts cannot be joined with +"),
        Case("declared_twice", program("""
int ApiMain() {
    int x = 1;
    int x = 2;
    return x;
}
"""), "broken.cpp:7:9", "This name is declared twice"),
        Case("defined_twice", program("""
int Tick() {
    return 0;
}

int Tick() {
    return 1;
}

int ApiMain() {
    return 0;
}
"""), "broken.cpp:9:5", "int Tick() is defined twice"),
        Case("void_value", program("""
void Draw() {
    win.Open();
}

int ApiMain() {
    int done = Draw();
    return done;
}
"""), "broken.cpp:10:20", "a void function gives back"),
        Case("argument_count", program("""
int Twice(int x) {
    return 2 * x;
}

int ApiMain() {
    return Twice();
}
"""), "broken.cpp:10:17", "int Twice(int) is called with too few arguments"),
        Case("wrong_type", program("""
int Twice(int x) {
    return 2 * x;
}

int ApiMain() {
    return Twice("4");
}
"""), "broken.cpp:10:18", "has the type const char*, and the call wants the type int"),
        Case("no_matching_call", program("""
#include <string>

int ApiMain() {
    std::string text = std::to_string();
    return 0;
}
"""), "broken.cpp:8:38", "No form of to_string takes what this call gives it"),
        Case("sign_compare", program("""
#include <vector>

int ApiMain() {
    std::vector<int> v;
    for (int i = 0; i < v.size(); i++)
        win.Open();
    return 0;
}
"""), "broken.cpp:9:23", "count with std::size_t i", status=0, options=("-Wall",)),
        Case("unused_variable", program("""
int ApiMain() {
    int x = 1;
    return 0;
}
"""), "broken.cpp:6:9", "x is declared and never used", status=0, options=("-Wall",)),
    )


TWO_MAINS = program("""
int ApiMain() {
    win.Open();
    return 0;
}

int main() {
    return ApiMain();
}
""")


class LinkMistakes(CaseTable):
    cases = (
        Case("own_main", TWO_MAINS, "broken.cpp:10:5", "Delete your main"),
        # Both complaints; the first is about main.
        Case("own_main", program("\nint main() {\n    win.Open();\n    return 0;\n}\n"),
             "broken.cpp:5:5", "Delete your main"),
        Case("no_apimain", CORRECT.replace("ApiMain", "Apimain"), "broken.cpp:5:5",
             "(yours is called Apimain)"),
        Case("no_apimain", CORRECT.replace("ApiMain()", "ApiMain(int times)"),
             "broken.cpp:5:5", "(yours takes parameters)"),
        Case("library_left_out", CORRECT, None, "add $(quillby-config --libs) after broken.cpp",
             route=CFLAGS),
        Case("xlib_left_out", CORRECT, None, "but not Xlib", route=CFLAGS + LIBRARY),
        Case("quillby_library_not_found", CORRECT, None, "-lquillby alone",
             route=CFLAGS + ("-lquillby",)),
        Case("library_not_installed", CORRECT, None, "apt-get install libnosuchlibrary-dev",
             options=("-lnosuchlibrary",)),
        Case("function_without_body", program("""
int DrawHouse(float x);

int ApiMain() {
    win.Open();
    return DrawHouse(2.0);
}
"""), None, "The program uses DrawHouse(float)"),
        Case("source_missing", CORRECT, None, "There is no file extra.o", options=("extra.o",)),
    )


class UnknownMessages(CaseTable):
    cases = (
        Case(None, program("""
int ApiMain() {
    int x = 5;
    x.Open();
    return 0;
}
"""), "broken.cpp:7:7", "which is of non-class type"),
        # The error lies in the library's headers; the program's line is where it began.
        Case(None, program("""
#include <algorithm>
#include <vector>

struct Ball {
    float x;
};

int ApiMain() {
    std::vector<Ball> balls;
    std::sort(balls.begin(), balls.end());
    return 0;
}
"""), "broken.cpp:14:14", "no match for"),
        Case(None, CORRECT, None, "unrecognized command-line option", options=("--frobnicate",)),
    )


class ThroughGrade(unittest.TestCase):
    def test_each_program_not_built_is_explained_in_its_grade(self) -> None:
        # The tables' programs that fail to build as quillby-config --compile FILE builds
        # them, which is how grade builds a student's folder.
        cases = [case for group in (QuillbyMistakes, LanguageMistakes, LinkMistakes,
                                    UnknownMessages) for case in group.cases
                 if case.route is None and not case.options and case.file == "broken.cpp"
                 and case.status != 0]
        with tempfile.TemporaryDirectory(prefix="explain-grade-") as folder:
            for number, case in enumerate(cases):
                student = os.path.join(folder, "class", f"s{number:02}")
                os.makedirs(student)
                with open(os.path.join(student, "broken.cpp"), "w") as out:
                    out.write(case.source)
            with open(os.path.join(folder, "steps"), "w") as out:
                out.write('wait "Hello"\n')
            environment = {key: value for key, value in os.environ.items() if key != "DISPLAY"}
            graded = bounded([os.path.join(PREFIX, "bin", "quillby-snap"), "grade", "class",
                              "--steps", "steps", "--jobs", "4", "--out", "out"], folder,
                             environment)
            self.assertEqual(graded.returncode, 0, graded.stdout + graded.stderr)
            with open(os.path.join(folder, "out", "grades.csv"), newline="") as grades:
                summaries = {row[0]: row[5] for row in list(csv.reader(grades))[1:]}
        for number, case in enumerate(cases):
            with self.subTest(row=case.row, says=case.says):
                summary = summaries[f"s{number:02}"]
                place = f"{case.place}: " if case.place else ""
                self.assertTrue(summary.startswith("not built: " + place), summary)
                if case.row is None:
                    self.assertNotIn(" — ", summary)
                    self.assertIn(case.says, summary)
                else:
                    told = summary.split(" — ", 1)[1]
                    self.assertRegex(told, row_sentence(case.row, whole=False))
                    self.assertIn(case.says, told)


class Calls(unittest.TestCase):
    def test_every_call_in_the_table_compiles_as_listed(self) -> None:
        samples = {"Position": "Position(1.0f, 1.0f)", "color": "Red", "bool": "true",
                   "float": "1.0f", "int": "1", "std::string": 'std::string("x")',
                   "std::vector<Position>": "std::vector<Position>{Position(1.0f, 1.0f)}",
                   "Picture": "Picture()"}
        functions: List[str] = []
        statements: List[str] = []
        for call in calls.CALLS:
            for form in call.forms:
                arguments = []
                for parameter in filter(None, form.split(", ")):
                    if "(" in parameter:
                        name = f"function{len(functions)}"
                        body = "{ return 0; }" if parameter.startswith("int") else "{}"
                        functions.append(parameter.replace("function", name, 1) + " " + body)
                        arguments.append(name)
                    else:
                        arguments.append(samples[parameter.rsplit(" ", 1)[0]])
                listed = ", ".join(arguments)
                owner, _, name = call.name.rpartition("::")
                if owner == "SimpleWindow" and name != "SimpleWindow":
                    statements.append(f"win.{name}({listed});")
                elif owner:
                    statements.append(f"{{ {owner} made({listed}); }}")
                else:
                    statements.append(f"{name}({listed});")
        source = WINDOW + "#include <string>\n#include <vector>\n" + "\n".join(functions) + \
            "\nint ApiMain() {\n" + "\n".join(statements) + "\nreturn 0;\n}\n"
        with tempfile.TemporaryDirectory(prefix="explain-calls-") as folder:
            built = build(Case(None, source, None, ""), folder)
        self.assertEqual((built.status, built.stderr), (0, ""), source)

    def test_every_row_of_the_table_has_a_broken_program(self) -> None:
        tried = {case.row for group in (QuillbyMistakes, LanguageMistakes, LinkMistakes)
                 for case in group.cases}
        self.assertEqual({row.key for row in table.ROWS} - tried, set())


class Behaviour(unittest.TestCase):
    def setUp(self) -> None:
        self.scratch = tempfile.TemporaryDirectory(prefix="explain-behaviour-")
        self.folder = self.scratch.name

    def tearDown(self) -> None:
        self.scratch.cleanup()

    def build(self, source: str, *options: str, **variables: str) -> Built:
        environment = dict(os.environ, **variables)
        return build(Case(None, source, None, "", options=options), self.folder, environment)

    def test_a_correct_program_prints_nothing_and_is_built(self) -> None:
        built = self.build(CORRECT)
        self.assertEqual((built.status, built.stdout, built.stderr), (0, "", ""))
        self.assertTrue(os.access(os.path.join(self.folder, "broken"), os.X_OK))

    def test_only_the_first_error_is_shown(self) -> None:
        source = program("\nint ApiMain() {\n    win.Opn();\n    wn.Open();\n    return 0\n}\n")
        built = self.build(source)
        self.assertIn("‘class SimpleWindow’ has no member named ‘Opn’", built.stderr)
        self.assertNotIn("wn", built.stderr.replace("win", ""))
        self.assertIn("This is the first of 3 errors", built.stderr)

    def test_the_status_is_the_compilers(self) -> None:
        # (what goes wrong, the source, options); each built plainly and explained.
        dying = os.path.join(self.folder, "dying-compiler")
        with open(dying, "w") as out:
            out.write("#!/bin/sh\nkill -SEGV $$\n")
        os.chmod(dying, 0o755)
        rows = [("a compile error", CORRECT.replace(";", "", 1), (), COMPILER),
                ("a link error", TWO_MAINS, (), COMPILER),
                ("warnings as errors", CORRECT.replace("int ApiMain", "int unused;\nint ApiMain")
                 .replace("win.Open();", "int x = 1;\n    win.Open();"), ("-Wall", "-Werror"),
                 COMPILER),
                ("a driver's error", CORRECT, ("--frobnicate",), COMPILER),
                ("a compiler killed by a signal", CORRECT, (), [dying])]
        for what, source, options, compiler in rows:
            with self.subTest(what):
                explained = self.build(source, *options, CXX=" ".join(compiler))
                plain = bounded(
                    ["sh", "-c", '"$@"', "sh", *compiler, "-std=c++17", *CFLAGS[1:], *options,
                     *LIBRARY, "-lX11-xcb", "-lX11", "-lxcb", "-lxkbcommon"], self.folder)
                self.assertNotEqual(plain.returncode, 0)
                self.assertEqual(explained.status, plain.returncode, explained.stderr)

    def test_all_shows_what_the_compiler_writes(self) -> None:
        source = program("\nint ApiMain() {\n    win.Opn();\n    wn.Open();\n    return 0\n}\n")
        with open(os.path.join(self.folder, "broken.cpp"), "w") as out:
            out.write(source)
        plain = bounded([*COMPILER, "-std=c++17", *CFLAGS[1:], *LIBRARY], self.folder)
        for words in (["--all", "broken.cpp"], ["broken.cpp", "--all"]):
            with self.subTest(words=words):
                shown = bounded([CONFIG, "--compile", *words], self.folder)
                self.assertEqual((shown.returncode, shown.stderr),
                                 (plain.returncode, plain.stderr))

    def test_colour_only_on_a_terminal_and_never_with_no_color(self) -> None:
        broken = CORRECT.replace("blue", "Blue").replace("Blue", "blue")
        # (how the output is read, NO_COLOR, --all, whether it is in colour)
        rows = [("terminal", "", False, True), ("terminal", "1", False, False),
                ("terminal", "1", True, False), ("pipe", "", False, False)]
        for reader, no_color, everything, coloured in rows:
            with self.subTest(reader=reader, no_color=no_color, everything=everything):
                environment = dict(os.environ, NO_COLOR=no_color, TERM="xterm")
                words = [CONFIG, "--compile", "broken.cpp"] + (["--all"] if everything else [])
                with open(os.path.join(self.folder, "broken.cpp"), "w") as out:
                    out.write(broken)
                shown = on_terminal(words, self.folder, environment) if reader == "terminal" \
                    else bounded(words, self.folder, environment).stderr
                self.assertIn("‘blue’ was not declared", shown)
                self.assertEqual("\033[" in shown, coloured, shown)

    def test_a_place_that_is_no_regular_file_shows_no_line(self) -> None:
        # g++ itself waits for a FIFO or a device that #line names, so this is the explainer
        # alone, on the diagnostic as g++ would write it, bounded by an alarm.
        os.mkfifo(os.path.join(self.folder, "pipe.cpp"))
        for named in ("/dev/zero", os.path.join(self.folder, "pipe.cpp"), "/nonexistent.cpp"):
            with self.subTest(named=named):
                place = {"file": named, "line": 1, "column": 17, "display-column": 17}
                output = json.dumps([{"kind": "error", "message": "‘retrn’ was not declared in "
                                      "this scope", "locations": [{"caret": place}]}])
                signal.alarm(20)
                try:
                    shown = report(output, Sources((named,))).text
                finally:
                    signal.alarm(0)
                self.assertIn(f"{named}:1:17: error: ‘retrn’ was not declared", shown)
                self.assertNotIn(" | ", shown)

    def test_control_characters_in_the_source_are_shown_as_escapes(self) -> None:
        built = self.build(CORRECT.replace('"Hello"', '"\033[2J\033]0;title\007Hello"')
                           .replace("Position(2.0, 2.0)", "Positon(2.0, 2.0)"))
        self.assertIn('\\x1b[2J\\x1b]0;title\\x07Hello', built.stderr)
        self.assertNotIn("\033", built.stderr)

    def test_a_compiler_without_json_has_its_first_error_shown(self) -> None:
        if any("-fsanitize" in word for word in COMPILER):
            self.skipTest("the sanitized library is linked with g++'s own run-time")
        source = program("\nint ApiMain() {\n    win.Open()\n    wn.Open();\n    return 0;\n}\n")
        built = self.build(source, CXX="clang++-14")
        self.assertEqual(built.status, 1)
        self.assertRegex(built.stderr, r"^broken.cpp:6:15: error: expected ';'")
        self.assertNotIn("wn", built.stderr.replace("win", ""))
        self.assertRegex(built.hint(), row_sentence("missing_semicolon"))

    def test_a_missing_compiler_is_said_with_the_shells_status(self) -> None:
        built = self.build(CORRECT, CXX="no-such-compiler")
        self.assertEqual(built.status, 127)
        self.assertIn("no-such-compiler", built.stderr)


class Guide(unittest.TestCase):
    """The guide's account of the explanations, against what they are."""

    SECTION = "### The compiler's first error, explained"

    def setUp(self) -> None:
        with open(os.environ["GUIDE"]) as page:
            text = page.read()
        start = text.index(self.SECTION)
        self.section = text[start:text.index("\n### ", start + 1)]
        self.page = text

    def test_the_example_is_what_quillby_config_prints(self) -> None:
        first = re.search(r"```cpp\n(#include <quillby.h>\n\nSimpleWindow win\(\"Hello\".*?)```",
                          self.page, re.DOTALL)
        assert first is not None
        broken = first.group(1).replace("Blue, true)", "Blue)")
        quoted = re.search(r"```text\n(.*?)```", self.section, re.DOTALL)
        assert quoted is not None
        with tempfile.TemporaryDirectory(prefix="explain-guide-") as folder:
            with open(os.path.join(folder, "hello.cpp"), "w") as out:
                out.write(broken)
            built = bounded([CONFIG, "--compile", "hello.cpp"], folder,
                            dict(os.environ, NO_COLOR="1"))
        self.assertEqual((built.returncode, built.stderr), (1, quoted.group(1)))

    def test_the_table_lists_each_explained_message_and_only_those(self) -> None:
        rows = [line[2:-2].split(" | ") for line in self.section.splitlines()
                if line.startswith("| ") and line.endswith(" |")]
        listed = [re.sub(r"^`+ ?| ?`+$", "", cells[1]) for cells in rows[1:]]
        patterns = [(row.key, [re.compile(pattern) for pattern in patterns])
                    for row, patterns in zip(table.ROWS, match.PATTERNS)]
        for message in listed:
            with self.subTest(message=message):
                self.assertTrue(any(p.search(message) for _, ps in patterns for p in ps))
        unlisted = {key for key, ps in patterns
                    if not any(p.search(message) for p in ps for message in listed)}
        self.assertEqual(unlisted, set())


def on_terminal(words: List[str], folder: str, environment: Dict[str, str]) -> str:
    """What the command writes on a terminal (a pseudo-terminal of its own), within two
    minutes."""
    primary, secondary = pty.openpty()
    process = subprocess.Popen(words, cwd=folder, env=environment, stdin=secondary,
                               stdout=secondary, stderr=secondary, start_new_session=True)
    os.close(secondary)
    chunks = []
    deadline = time.monotonic() + 120
    try:
        while time.monotonic() < deadline:
            ready, _, _ = select.select([primary], [], [], deadline - time.monotonic())
            try:
                chunk = os.read(primary, 65536) if ready else b""
            except OSError:  # the terminal's other end closed: all was read
                break
            if not chunk:
                break
            chunks.append(chunk)
    finally:
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
        process.wait()
        os.close(primary)
    return b"".join(chunks).decode("utf-8", "replace").replace("\r\n", "\n")


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
