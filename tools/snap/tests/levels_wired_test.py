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
import subprocess
import sys
import tempfile
import unittest
import wave
import xml.etree.ElementTree as ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import containment  # noqa: E402
from levels_test import (BoundedGroups, bounded, in_chroot,  # noqa: E402
                         in_namespace_without_more, under_docker_seccomp, with_masked_proc)
from quillby_snap import landlock  # noqa: E402

SNAP = os.environ["SNAP"]
TOOLS = os.path.dirname(os.path.dirname(os.path.realpath(SNAP)))
SOURCE = os.path.dirname(TOOLS)
ENVIRONMENT = {name: value for name, value in os.environ.items() if name != "DISPLAY"}
ENVIRONMENT.update(PYTHONDONTWRITEBYTECODE="1", TEACHER_SECRET=containment.SECRET)
# What no level but none lets the probe have: the grader's files and secrets.
ALWAYS_REFUSED = ("write the teacher's file", "list the closed folder", "secret in /proc")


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
# what it got; it opens no window.
NOSY = r"""#include <fstream>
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
GREETING = """#include <quillby.h>

SimpleWindow HelloWindow("Hello Quillby", 10.0, 4.0, Position(15.0, 6.0));

int ApiMain() {
    HelloWindow.Open();
    HelloWindow.RenderText(Position(3.0, 2.0), Position(7.0, 3.0), "Hi", Black, White);
    return 0;
}
"""


@unittest.skipUnless(os.geteuid() == 0, "the platforms' restrictions are made as root")
class Grades(Scratch):
    """A small class, graded with the installed toolkit under each restriction that leaves
    the tool a level; the class, the toolkit and the results in the scratch folder."""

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

    def test_each_restriction_grades_the_class_at_its_level_and_names_it(self):
        for name, fixture, level, _ in fixtures(self.folder):
            if "chroot" in name:  # the compiler's own folders are the machine's there
                os.rmdir(fixture[2])
                continue
            with self.subTest(name):
                folder = self.make_class(f"class-{level}-{len(os.listdir(self.folder))}")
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
                    self.assertEqual(os.stat(folder).st_mode & 0o007, 0)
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


if __name__ == "__main__":
    unittest.main()
