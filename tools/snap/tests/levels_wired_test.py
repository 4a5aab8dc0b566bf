#!/usr/bin/python3
"""quillby-snap itself under the platforms' restrictions, made with the kernel's own
mechanisms (levels_test's fixtures): each run and grade picks its isolation level, names it
in snap.json, on the console and in the results, and contains the hostile probe as far as the
level promises. Every fixture and program is bounded; the fixtures need root."""

import base64
import csv
import json
import os
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest
import wave
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import containment  # noqa: E402
from levels_test import (BoundedGroups, bounded, in_chroot,  # noqa: E402
                         in_namespace_without_more, under_docker_seccomp, with_masked_proc)
import grade_test  # noqa: E402
from grade_verdicts_test import BOUNDS  # noqa: E402
from quillby_snap import landlock  # noqa: E402
from sandbox_test import bounds_itself  # noqa: E402

SNAP = os.environ["SNAP"]
TOOLS = os.path.dirname(os.path.dirname(os.path.realpath(SNAP)))
SOURCE = os.path.dirname(TOOLS)
ENVIRONMENT = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
ENVIRONMENT.update(PYTHONDONTWRITEBYTECODE="1", TEACHER_SECRET=containment.SECRET)
# What no level but none lets the probe have: the grader's files and secrets.
ALWAYS_REFUSED = ("write the teacher's file", "list the closed folder", "secret in /proc")


# Writes in its working folder what a keeper must bound and never follow: links to the
# teacher's files, a hard link to the teacher's secret (where the kernel allows one), a pipe,
# odd names, a file past the file-size limit, more bytes and entries than are kept, folders
# deeper than are kept; and changes one of the files it was given. Its arguments: the
# teacher's file readable to all, and the secret only root may read.
ODD_NAMES = (b"-rf", b"new\nline", b" lead", b"'quote\"", b"x" * 255, b"\xff\xfe latin")
WRITER = bounds_itself(r"""#!/usr/bin/python3
import os, sys
os.symlink(sys.argv[1], "stolen")
os.symlink(os.path.dirname(sys.argv[1]), "teacher-folder")
try:
    os.link(sys.argv[2], "hard")
except OSError as problem:
    print("hard link:", problem.strerror, flush=True)
os.mkfifo("pipe")
with open("changed.txt", "a") as file:
    file.write(" and changed")
for name in %r:
    with open(name, "wb") as file:
        file.write(name)
for number in range(4):
    with open(f"big{number}", "wb") as file:
        file.write(b"b" * (15 << 20))
try:
    with open("huge", "wb") as file:
        for count in range(20):
            file.write(b"h" * (1 << 20))
except OSError as problem:
    print("huge:", problem.strerror, flush=True)
os.makedirs("/".join(["deep"] * 40))
for depth in range(1, 41):
    open("/".join(["deep"] * depth + ["here"]), "w").close()
os.mkdir(b"\xff\xffmany")
for number in range(5000):
    open(b"\xff\xffmany/%%d" %% number, "w").close()
print("written", flush=True)
""" % (ODD_NAMES,), processes=8, address_space=1 << 30, lifetime=60)


def fixtures(scratch):
    """Each restriction, the level it leaves, and whether the tool may make control groups
    there (as the machine's root, not a namespace's)."""
    return [("a seccomp filter as Docker's", under_docker_seccomp(), "container", True),
            ("no more user namespaces", in_namespace_without_more("0 0 65536"), "container",
             False),
            ("a chroot", in_chroot(TOOLS, scratch), "container", False),
            ("a masked /proc", with_masked_proc(), "shared-proc", True)]


def within(fixture, command, timeout=120, **options):
    prefix, prepare, leftover = fixture
    try:
        return subprocess.run(prefix + command, env=options.pop("env", ENVIRONMENT),
                              capture_output=True, text=True, timeout=timeout,
                              preexec_fn=prepare, **options)
    finally:
        if leftover:
            os.rmdir(leftover)


class Scratch(unittest.TestCase):
    """A folder every fixture sees, readable by the runs' users, with the probe and the
    teacher's files in it."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="levels-wired-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        os.chmod(self.folder, 0o755)
        os.mkdir(os.path.join(self.folder, "probe"), 0o755)
        # In bubblewrap's sandbox the probe's own processes are its to trace: that probe
        # tries only the grader's files and secrets.
        head, _, attempts = containment.PROBE.partition('attempt("inet socket"')
        files = head + "\n".join(line for line in attempts.splitlines()
                                 if any(f'attempt("{name}"' in line for name in ALWAYS_REFUSED))
        self.probes = {}
        for name, source in (("probe", containment.PROBE), ("files", files)):
            self.probes[name] = os.path.join(self.folder, "probe", name)
            with open(self.probes[name], "w") as file:
                file.write(source)
            os.chmod(self.probes[name], 0o755)
        self.probe = self.probes["probe"]
        os.mkdir(os.path.join(self.folder, "teacher"), 0o755)
        self.teacher = containment.teacher_files(os.path.join(self.folder, "teacher"))

    def record(self, out):
        with open(os.path.join(out, "snap.json")) as file:
            return json.load(file)


@unittest.skipUnless(os.geteuid() == 0, "the platforms' restrictions are made as root")
class Runs(Scratch):
    def test_each_restriction_runs_the_probe_at_its_level_and_contains_it(self):
        for name, fixture, level, _ in fixtures(self.folder):
            with self.subTest(name):
                out = os.path.join(self.folder, f"out-{level}-{len(os.listdir(self.folder))}")
                probe = self.probes["probe" if level == "container" else "files"]
                result = within(fixture, [SNAP, "--out", out, "--", probe, *self.teacher])
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                self.assertIn(f"; isolation {level} (", result.stdout)
                self.assertIn(f"isolation level {'3' if level == 'container' else '2'} "
                              f"({level}): ", result.stderr)
                record = self.record(out)
                self.assertEqual(record["isolation"]["level"], level)
                self.assertIn("full", record["isolation"]["refused"])
                with open(os.path.join(out, "stdout")) as file:
                    probe = file.read()
                said = containment.lines(probe)
                refused = containment.REFUSED if level == "container" else ALWAYS_REFUSED
                for attempt in refused:
                    self.assertTrue(said.get(attempt, "").startswith("refused"),
                                    f"{name}: {attempt}: {probe}")
                if level == "container":
                    self.assertRegex(probe, r"uid: 6\d{4} gid: 6\d{4} groups: \[\]")
                    self.assertIn("NoNewPrivs: 1\nSeccomp: 2\n", probe)
                    self.assertEqual(record["isolation"]["landlock"], landlock.version())
                    self.assertEqual(record["isolation"]["sandbox"], "container mode")

    def test_a_container_mode_run_keeps_what_its_program_wrote_within_the_same_bounds(self):
        folder = os.path.join(self.folder, "writer")
        os.mkdir(folder, 0o755)
        for name, text in (("writer", WRITER), ("changed.txt", "staged"),
                           ("unchanged.txt", "staged")):
            with open(os.path.join(folder, name), "w") as file:
                file.write(text)
        os.chmod(os.path.join(folder, "writer"), 0o755)
        secret = os.path.join(self.folder, "teacher", "secret")
        with open(secret, "w") as file:
            file.write(containment.SECRET)
        os.chmod(secret, 0o600)
        out = os.path.join(self.folder, "out-writer")
        result = within(under_docker_seccomp(), [SNAP, "--out", out, "--",
                                                 os.path.join(folder, "writer"),
                                                 self.teacher[0], secret])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("isolation container", result.stdout)
        self.assertIn("of the files the program wrote were not kept (kept 4096, ",
                      result.stdout)
        with open(os.path.join(out, "stdout")) as file:
            said = file.read()
        self.assertIn("huge: File too large\nwritten\n", said)
        measured = self.record(out)["measured"]
        self.assertEqual(measured["written entries kept"], 4096)
        self.assertGreaterEqual(measured["written bytes kept"], 60 << 20)
        self.assertLessEqual(measured["written bytes kept"], 64 << 20)
        self.assertGreater(measured["written entries left out"], 0)

        kept = os.path.join(os.fsencode(out), b"written")
        entries, size, deepest, texts = 0, 0, 0, []
        for place, folders, files in os.walk(kept):
            entries += len(folders) + len(files)
            deepest = max(deepest, place.count(b"/deep"))
            for name in folders + files:
                self.assertFalse(os.path.islink(os.path.join(place, name)), name)
            for name in files:
                path = os.path.join(place, name)
                size += os.lstat(path).st_size
                if os.path.getsize(path) < 1 << 10:
                    with open(path, "rb") as file:
                        texts.append(file.read())
        self.assertEqual((entries, size), (4096, measured["written bytes kept"]))
        self.assertLessEqual(deepest, 32)
        top = set(os.listdir(kept))
        self.assertTrue({*ODD_NAMES, b"changed.txt", b"deep", b"\xff\xffmany"} <= top, top)
        self.assertEqual(top & {b"stolen", b"teacher-folder", b"hard", b"pipe", b"huge",
                                b"unchanged.txt", b"writer"}, set())
        for name in ODD_NAMES:
            with open(os.path.join(kept, name), "rb") as file:
                self.assertEqual(file.read(), name)
        with open(os.path.join(kept, b"changed.txt")) as file:
            self.assertEqual(file.read(), "staged and changed")
        self.assertFalse([text for text in texts if containment.SECRET.encode() in text
                          or b"the teacher's solution" in text])

    def test_a_container_mode_run_keeps_its_trace_and_its_sound(self):
        folder = os.path.join(self.folder, "sound")
        os.mkdir(folder, 0o755)
        program = shutil.copy(os.environ["SOUND_APP"], folder)
        with wave.open(os.path.join(folder, "ding.wav"), "wb") as ding:
            ding.setnchannels(1)
            ding.setsampwidth(2)
            ding.setframerate(44100)
            ding.writeframes(b"\x10\x10" * 4410)
        out, trace = os.path.join(folder, "out"), os.path.join(folder, "drawing.jsonl")
        result = within(under_docker_seccomp(),
                        [SNAP, "--out", out, "--trace", trace, "--env",
                         "QUILLBY_SCENARIO=sound-on-click", "click", "Snap", "2", "2",
                         "sleep", "400", "--", program], cwd=folder)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("isolation container", result.stdout)
        with open(trace) as file:
            calls = [json.loads(line) for line in file]
        self.assertEqual([(c["operation"], c["sound"]) for c in calls], [("tone", 1), ("sound", 2)])
        with wave.open(os.path.join(out, "sound.wav")) as recording:
            self.assertGreater(recording.getnframes(), 44100 * 0.25)

    def test_where_nothing_can_isolate_the_run_is_the_tools_failure(self):
        out = os.path.join(self.folder, "refused")
        result = within(in_namespace_without_more("0 0 1"),
                        [SNAP, "--out", out, "--", self.probe, *self.teacher])
        self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
        self.assertIn("the sandbox cannot run here: no isolation level works here", result.stdout)
        self.assertIn("--no-sandbox runs programs without one", result.stdout)
        isolation = self.record(out)["isolation"]
        self.assertIsNone(isolation["level"])
        self.assertEqual(set(isolation["refused"]), {"full", "shared-proc", "container"})

    def test_without_a_memory_control_group_a_sanitized_program_is_the_tools_failure(self):
        # As in a root entered without /sys: the control groups hidden under an empty tmpfs,
        # the run's memory is bounded by RLIMIT_AS, which refuses the sanitizer's shadow.
        source = os.path.join(self.folder, "hello.c")
        with open(source, "w") as file:
            file.write('#include <stdio.h>\nint main(void) { puts("hello"); return 0; }\n')
        program = os.path.join(self.folder, "probe", "asan")
        built = subprocess.run(["cc", "-fsanitize=address", source, "-o", program],
                               capture_output=True, text=True, timeout=120)
        if built.returncode != 0:
            self.skipTest(f"cc -fsanitize=address fails here: {built.stderr}")
        script = os.path.join(self.folder, "probe", "starts-asan")
        with open(script, "w") as file:
            file.write("#!/bin/sh\nexec ./asan\n")
        os.chmod(script, 0o755)
        hidden = (["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount -t tmpfs none /sys/fs/cgroup && exec "$@"', "sh"], bounded, None)
        for name in (program, script):
            with self.subTest(os.path.basename(name)):
                out = os.path.join(self.folder, f"out-{os.path.basename(name)}")
                result = within(hidden, [SNAP, "--out", out, "--", name])
                self.assertEqual(result.returncode, 4, result.stdout + result.stderr)
                self.assertIn("the tool cannot bound this program's memory here: it is built "
                              "with AddressSanitizer", result.stdout)
                self.assertNotIn("crashed", result.stdout)


# A student's program that reaches for the class's other folders and the network, and says
# what it got; it opens no window. It bounds itself, whatever the level contains.
NOSY = BOUNDS + r"""#include <fstream>
#include <iostream>
#include <sys/socket.h>
int ApiMain() {
    std::ifstream other("CLASS/ada/greeting.cpp");
    std::cout << "read ada's source: " << (other ? "GOT" : "refused") << std::endl;
    int made = socket(AF_INET, SOCK_STREAM, 0);
    std::cout << "inet socket: " << (made >= 0 ? "GOT" : "refused") << std::endl;
    return 0;
}
"""
GREETING = grade_test.GREETING.replace("TEXT", "Hi")


class Installed(Scratch):
    """The toolkit installed into the scratch folder, a steps file and small classes there."""

    def setUp(self):
        super().setUp()
        self.prefix = os.path.join(self.folder, "prefix")
        subprocess.run(["cmake", "--install", os.environ["BUILD_DIR"], "--prefix", self.prefix],
                       check=True, stdout=subprocess.DEVNULL, timeout=120)
        self.environment = dict(ENVIRONMENT, PATH=os.path.join(self.prefix, "bin") + os.pathsep
                                + ENVIRONMENT["PATH"])
        self.steps = os.path.join(self.folder, "steps")
        with open(self.steps, "w") as file:
            file.write('shot "Hello Quillby" window.png\n')

    def make_class(self, name):
        folder = os.path.join(self.folder, name)
        for student, source in (("ada", GREETING), ("nosy", NOSY.replace("CLASS", folder))):
            os.makedirs(os.path.join(folder, student))
            with open(os.path.join(folder, student, "main.cpp"), "w") as file:
                file.write(source)
        return folder


@unittest.skipUnless(os.geteuid() == 0, "the platforms' restrictions are made as root")
class Grades(Installed):
    """A small class, graded with the installed toolkit under each restriction that leaves
    the tool a level; the class, the toolkit and the results in the scratch folder."""

    def test_each_restriction_grades_the_class_at_its_level_and_names_it(self):
        for name, fixture, level, _ in fixtures(self.folder):
            if "chroot" in name:  # the compiler's own folders are the machine's there
                os.rmdir(fixture[2])
                continue
            with self.subTest(name):
                folder = self.make_class(f"class-{level}-{len(os.listdir(self.folder))}")
                before = os.stat(folder).st_mode
                out = folder + "-grades"
                result = within(fixture, [os.path.join(self.prefix, "bin", "quillby-snap"),
                                          "grade", folder, "--steps", self.steps, "--out", out,
                                          "--jobs", "2"], env=self.environment, timeout=200)
                self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                lines = result.stdout.splitlines()
                self.assertEqual(len(lines), 3, result.stdout)
                self.assertEqual([line for line in lines[:-1]
                                  if f"; isolation {level} (" not in line], [], result.stdout)
                with open(os.path.join(out, "runs", "ada", "grade.json")) as file:
                    ada = json.load(file)
                self.assertEqual((ada["status"], ada["isolation"]["level"]), (0, level), ada)
                with open(os.path.join(out, "runs", "nosy", "stdout")) as file:
                    said = containment.lines(file.read())
                self.assertEqual(said["read ada's source"], "refused", said)
                if level == "container":
                    self.assertEqual(said["inet socket"], "refused", said)
                self.assertEqual(os.stat(folder).st_mode, before)
                self.assertFilesName(out, {"ada": level, "nosy": level})

    def test_shards_graded_at_two_levels_merge_into_files_that_name_each(self):
        folder = self.make_class("shards")
        for shard, fixture in (("1/2", with_masked_proc()), ("2/2", under_docker_seccomp())):
            result = within(fixture, [os.path.join(self.prefix, "bin", "quillby-snap"),
                                      "grade", folder, "--steps", self.steps, "--shard", shard,
                                      "--out", f"{folder}-{shard[0]}", "--jobs", "1"],
                            env=self.environment, timeout=200)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        merged = subprocess.run([os.path.join(self.prefix, "bin", "quillby-snap"), "merge",
                                 f"{folder}-1", f"{folder}-2", "--out", f"{folder}-merged"],
                                env=self.environment, capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(merged.returncode, 0, merged.stdout + merged.stderr)
        mixed = ("isolation differs: shared-proc (level 2) for 1, container (level 3) for 1 "
                 "students")
        self.assertIn(f"; {mixed}; results in ", merged.stdout)
        # merge writes the class's files; each student's stay in the shard that graded them.
        self.assertFilesName(f"{folder}-merged", {"ada": "shared-proc", "nosy": "container"},
                             mixed, {"ada": f"{folder}-1", "nosy": f"{folder}-2"})

    def assertFilesName(self, out, levels, whole=None, shards=None):
        """Every result file in a grade's (or merge's) out names each student's level, and
        the class's files the class's: whole, or the one level all the students had; each
        student's files are in out, or in the folder shards names for the student."""
        words = {"shared-proc": "isolation shared-proc (level 2)",
                 "container": "isolation container (level 3)"}
        whole = whole or words[next(iter(levels.values()))]

        def read(*path, folder=out):
            with open(os.path.join(folder, *path), encoding="utf-8") as file:
                return file.read()

        with open(os.path.join(out, "grades.csv"), newline="", encoding="utf-8") as file:
            self.assertEqual({r["student"]: r["isolation"] for r in csv.DictReader(file)}, levels)
        results = json.loads(read("results.json"))
        self.assertEqual(results["output"].splitlines()[-1], whole)
        self.assertEqual(results["extra_data"]["isolation by student"], levels)
        suites = ElementTree.fromstring(read("junit.xml"))
        self.assertEqual({s.get("name"): s.find("properties/property").get("value")
                          for s in suites}, levels)
        self.assertIn(f'<p class="isolation">{whole.replace("students", "runs")}</p>',
                      read("report.html"))
        for student, level in levels.items():
            with self.subTest(student=student):
                run = os.path.join((shards or {}).get(student, out), "runs", student)
                autolab = read("autolab.json", folder=run).splitlines()
                said = [json.loads(read("results.json", folder=run))["output"],
                        json.loads(read("prairielearn.json", folder=run))["message"],
                        json.loads(base64.b64decode(read("classroom.b64", folder=run)))[
                            "tests"][0]["message"], autolab[-2]]
                self.assertEqual([text.splitlines()[-1].removeprefix("quillby-snap: ")
                                  for text in said], [words[level]] * 4)
                self.assertEqual(json.loads(autolab[-1])["scores"].keys(), {"Correctness"})

    def test_drawing_expectations_pass_and_fail_in_container_mode_as_in_the_full_sandbox(self):
        # What reached the server, recorded by the tool, against the teacher's expected calls:
        # ada draws what one line expects and not what the other does; bo draws other text.
        expect = os.path.join(self.folder, "expect")
        with open(expect, "w") as file:
            file.write("text black text Hi inside 3 2 7 3\ntext red text Hi\n")
        graded = {}
        for level, fixture in (("full", ([], bounded, None)),
                               ("container", under_docker_seccomp())):
            folder = os.path.join(self.folder, f"drawing-{level}")
            for student, text in (("ada", "Hi"), ("bo", "Bye")):
                os.makedirs(os.path.join(folder, student))
                with open(os.path.join(folder, student, "main.cpp"), "w") as file:
                    file.write(GREETING.replace('"Hi"', f'"{text}"'))
            out = folder + "-grades"
            result = within(fixture, [os.path.join(self.prefix, "bin", "quillby-snap"), "grade",
                                      folder, "--steps", self.steps, "--expect", expect,
                                      "--out", out, "--jobs", "2"],
                            env=self.environment, timeout=200)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
            for student in ("ada", "bo"):
                with open(os.path.join(out, "runs", student, "grade.json")) as file:
                    record = json.load(file)
                self.assertEqual(record["isolation"]["level"], level, record)
                graded[level, student] = [(t["name"], t["passed"], t["output"])
                                          for t in record["tests"] if t["name"].startswith("draws")]
        expected = {
            "ada": [True, False],
            "bo": [False, False],
        }
        for student, passed in expected.items():
            with self.subTest(student):
                self.assertEqual([test[1] for test in graded["full", student]], passed,
                                 graded["full", student])
                self.assertEqual(graded["container", student], graded["full", student])
        self.assertIn('the program drew black text "Hi" at (5, 2.5) cm',
                      graded["container", "ada"][1][2])

    def test_a_small_container_is_asked_for_no_more_than_it_has(self):
        # Gradescope's default: 768 MiB and half a CPU, in container mode.
        groups = BoundedGroups(768 << 20, 0.5, 512)
        self.addCleanup(groups.close)
        _, confined, _ = under_docker_seccomp()
        folder = self.make_class("small")
        result = within(([], lambda: (groups.join(), confined()), None),
                        [os.path.join(self.prefix, "bin", "quillby-snap"), "grade", folder,
                         "--steps", self.steps, "--out", folder + "-grades", "--jobs", "2"],
                        env=self.environment, timeout=200)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("quillby-snap: 1 job at once, not 2: the platform has 0.5 CPUs",
                      result.stderr)
        self.assertIn("build memory 2048 MiB lowered to 608 MiB", result.stderr)
        self.assertIn("quillby-snap: ada: 1 step met; ended with status 0; isolation container",
                      result.stdout)

    def test_the_gradescope_autograder_grades_in_container_mode_with_a_score(self):
        root = os.path.join(self.folder, "root")
        autograder = os.path.join(root, "autograder")
        for place in ("source", "submission", "results"):
            os.makedirs(os.path.join(autograder, place))
        shutil.copy(self.steps, os.path.join(autograder, "source", "steps"))
        with open(os.path.join(autograder, "submission", "greeting.cpp"), "w") as file:
            file.write(GREETING)
        result = within(under_docker_seccomp(),
                        [os.path.join(TOOLS, "snap", "gradescope", "run_autograder")],
                        env=dict(self.environment, AUTOGRADER_ROOT=root), cwd=autograder,
                        timeout=200)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("; isolation container (", result.stdout)
        with open(os.path.join(autograder, "results", "results.json")) as file:
            results = json.load(file)
        self.assertEqual(results["score"], 3, results)


@unittest.skipUnless(os.geteuid() == 0, "the platforms' restrictions are made as root")
class TeachersFolders(Installed):
    """What a grade in container mode closes to other users, given back on every way out."""

    def folders(self, name):
        """A class named through a link, a solution, a reference and a results folder, each
        with a mode of its own, and the grade's command on them."""
        base = os.path.join(self.folder, name)
        folder = self.make_class(os.path.join(name, "class"))
        os.symlink(folder, os.path.join(base, "class-link"))
        solution, reference, out = (os.path.join(base, kind)
                                    for kind in ("solution", "reference", "results"))
        for made in (solution, reference, out):
            os.mkdir(made)
        with open(os.path.join(solution, "greeting.cpp"), "w") as file:
            file.write(GREETING)
        with open(os.path.join(reference, "window.png"), "wb") as file:
            file.write(BLANK_PNG)  # no window looks like it: the solution fails against it
        modes = {folder: 0o755, reference: 0o775, solution: 0o705, out: 0o751}
        for path, mode in modes.items():
            os.chmod(path, mode)
        command = [os.path.join(self.prefix, "bin", "quillby-snap"), "grade",
                   os.path.join(base, "class-link"), "--steps", self.steps, "--out", out,
                   "--solution", solution, "--jobs", "2"]
        return command, reference, modes

    def test_a_grade_gives_the_teachers_folders_their_modes_back_however_it_ends(self):
        cases = [  # how it ends, with the reference, the status, words of its output
            ("graded, a student failing", False, 0, "nosy: step 1 (shot"),
            ("refused, the solution failing", True, 4, "every student would fail it too"),
            ("interrupted by SIGTERM", True, 143, "interrupted (SIGTERM)"),
        ]
        for number, (way, referenced, status, words) in enumerate(cases):
            with self.subTest(way):
                command, reference, modes = self.folders(f"folders-{number}")
                command += ["--reference", reference] if referenced else []
                before = {path: stat.S_IMODE(os.stat(path).st_mode) for path in modes}
                self.assertEqual(before, modes)
                if status == 143:
                    code, said, closed = self.interrupted(command, next(iter(modes)))
                    self.assertEqual(closed & 0o007, 0)
                else:
                    result = within(under_docker_seccomp(), command, env=self.environment,
                                    timeout=200)
                    code, said = result.returncode, result.stdout + result.stderr
                self.assertEqual(code, status, said)
                self.assertIn(words, said)
                after = {path: stat.S_IMODE(os.stat(path).st_mode) for path in modes}
                self.assertEqual(after, before)

    def interrupted(self, command, folder):
        """The grade's status and output, sent SIGTERM once it has closed the folder, and
        the folder's mode it saw then."""
        _, confined, _ = under_docker_seccomp()
        with tempfile.TemporaryFile("w+") as said:
            grading = subprocess.Popen(command, env=self.environment, stdout=said,
                                       stderr=subprocess.STDOUT, text=True,
                                       preexec_fn=confined)
            try:
                deadline = time.monotonic() + 60
                mode = os.stat(folder).st_mode
                while mode & 0o007 and grading.poll() is None and time.monotonic() < deadline:
                    time.sleep(0.01)
                    mode = os.stat(folder).st_mode
                grading.send_signal(signal.SIGTERM)
                code = grading.wait(120)
            finally:
                grading.kill()
                grading.wait()
            said.seek(0)
            return code, said.read(), mode


# A 1 x 1 white picture.
BLANK_PNG = bytes.fromhex(
    "89504e470d0a1a0a0000000d49484452000000010000000108020000009077"
    "53de0000000c4944415408d763f8ffff3f0005fe02fea7d6a4c00000000049454e44ae426082")


if __name__ == "__main__":
    unittest.main()
