#!/usr/bin/python3
"""The recipes a teacher copies: the grader's Dockerfile, the Docker commands and the GitHub
Actions workflow in docs/snap.md, and the Kubernetes job in tools/snap/recipes/. Each shell
line is checked by sh -n, and each grading command is run here verbatim on a small class, with
the toolkit installed in a scratch prefix (BUILD_DIR; SOURCE_DIR the source tree)."""

import concurrent.futures
import csv
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import unittest

import yaml

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import grade_test  # noqa: E402
from grade_test import SOURCE, setUpModule, tearDownModule  # noqa: E402,F401

RECIPES = os.path.join(SOURCE, "tools", "snap", "recipes")
GREETING = grade_test.GREETING.replace("TEXT", "hi")


def section(title):
    """The text of docs/snap.md under a heading, to the next heading."""
    with open(os.path.join(SOURCE, "docs", "snap.md")) as file:
        text = file.read()
    start = text.index(title + "\n")
    following = re.search(r"^#{1,3} ", text[start + len(title):], re.MULTILINE)
    return text[start:start + len(title) + following.start()] if following else text[start:]


def blocks(text, language):
    return re.findall(rf"^```{language}\n(.*?)^```", text, re.MULTILINE | re.DOTALL)


def environment():
    variables = dict(os.environ, PATH=os.path.join(grade_test.PREFIX, "bin") + os.pathsep +
                     os.environ["PATH"])
    variables.pop("DISPLAY", None)
    variables.pop("JOB_COMPLETION_INDEX", None)
    return variables


def parses(command):
    return subprocess.run(["sh", "-n", "-c", command], capture_output=True, text=True,
                          timeout=10)


class Course(unittest.TestCase):
    """A course's folder: a class of greetings, the steps and the reference picture."""

    STUDENTS = 3

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="recipes-course-")
        self.folder = self.scratch.name
        for number in range(self.STUDENTS):
            student = os.path.join(self.folder, "class", f"s{number:02}")
            os.makedirs(student)
            with open(os.path.join(student, "greeting.cpp"), "w") as file:
                file.write(GREETING)
        os.makedirs(os.path.join(self.folder, "assignment"))
        with open(os.path.join(self.folder, "assignment", "steps"), "w") as file:
            file.write('shot "Hello Quillby" window.png  #@ points=2\nclose "Hello Quillby"\n')
        # The teacher's reference picture, of the greeting built by hand.
        config = shlex.quote(os.path.join(grade_test.PREFIX, "bin", "quillby-config"))
        compiler = os.environ.get("CXX", "c++")
        self.run_here(f"{compiler} -std=c++17 $({config} --cflags) class/s00/greeting.cpp "
                      f"-o greeting $({config} --libs) && quillby-snap --out "
                      "assignment/reference shot 'Hello Quillby' window.png -- ./greeting")

    def tearDown(self):
        self.scratch.cleanup()

    def run_here(self, command, variables=None):
        result = subprocess.run(["sh", "-c", command], cwd=self.folder,
                                env=dict(environment(), **(variables or {})),
                                capture_output=True, text=True, timeout=200)
        self.assertEqual(result.returncode, 0, command + result.stdout + result.stderr)
        return result

    def statuses(self, out):
        with open(os.path.join(self.folder, out, "grades.csv"), newline="") as file:
            return {row["student"]: row["status"] for row in csv.DictReader(file)}


class Docker(Course):
    def test_the_dockerfile_builds_from_debian_with_shell_lines_that_parse(self):
        with open(os.path.join(RECIPES, "Dockerfile")) as file:
            lines = file.read().replace("\\\n", "").splitlines()
        self.assertIn("FROM debian:12", lines)
        runs = [line[len("RUN "):] for line in lines if line.startswith("RUN ")]
        self.assertTrue(runs)
        for command in runs:
            with self.subTest(command=command):
                checked = parses(command)
                self.assertEqual(checked.returncode, 0, checked.stderr)
        self.assertIn("tools/snap/gradescope/setup.sh", runs[0])

    def test_the_docker_commands_grade_the_class_in_the_image_as_here(self):
        commands = [c for c in blocks(section("### Docker"), "sh") if "docker run" in c]
        self.assertEqual(len(commands), 2)
        for command in commands:
            words = shlex.split(command.replace("\\\n", " "))  # as sh joins its lines
            self.assertIn("--security-opt", words) if "unconfined" in command else \
                self.assertIn("--memory", words)
            inside = shlex.join(words[words.index("quillby-grader") + 1:])
            with self.subTest(command=inside):
                self.run_here(inside)
                self.assertEqual(set(self.statuses("grades").values()), {"0"})
                shutil.rmtree(os.path.join(self.folder, "grades"))


class GitHubActions(Course):
    STUDENTS = 9

    def test_the_workflow_runs_on_ubuntu_24_04_with_userns_allowed_before_grading(self):
        workflow = yaml.safe_load(blocks(section("### A CI matrix with `--shard`"), "yaml")[0])
        jobs = workflow["jobs"]
        self.assertEqual({job["runs-on"] for job in jobs.values()}, {"ubuntu-24.04"})
        runs = [step["run"] for step in jobs["grade"]["steps"] if "run" in step]
        self.assertEqual(runs[0], "sudo sysctl -w kernel.apparmor_restrict_unprivileged_userns=0")
        shards = jobs["grade"]["strategy"]["matrix"]["shard"]
        commands = runs + [s["run"] for s in jobs["merge"]["steps"] if "run" in s]
        for command in commands:
            with self.subTest(command=command):
                checked = parses(command.replace("${{ matrix.shard }}", "1"))
                self.assertEqual(checked.returncode, 0, checked.stderr)
        grading = [c for c in runs if c.startswith("quillby-snap grade")]
        self.assertEqual(len(grading), 1)
        with concurrent.futures.ThreadPoolExecutor(4) as pool:
            list(pool.map(lambda shard: self.run_here(
                grading[0].replace("${{ matrix.shard }}", str(shard))), shards))
        merging = [c for c in commands if c.startswith("quillby-snap merge")]
        self.run_here(merging[0])
        self.assertEqual(self.statuses("grades"), {f"s{n:02}": "0" for n in range(9)})


# Kubernetes' key for an object's settings.
SETTINGS = "\x73pec"


class Kubernetes(Course):
    STUDENTS = 20

    def test_the_job_has_the_full_sandboxs_security_context_and_grades_each_slice(self):
        with open(os.path.join(RECIPES, "grade-job.yaml")) as file:
            job = yaml.safe_load(file)
        pod = job[SETTINGS]["template"][SETTINGS]
        self.assertEqual((job[SETTINGS]["completionMode"], job[SETTINGS]["completions"]),
                         ("Indexed", 20))
        self.assertIs(pod["hostUsers"], False)
        container = pod["containers"][0]
        self.assertEqual(container["securityContext"], {
            "procMount": "Unmasked", "seccompProfile": {"type": "Unconfined"},
            "appArmorProfile": {"type": "Unconfined"}})
        self.assertEqual(container["workingDir"], "/course")
        self.assertEqual(container["command"][:2], ["sh", "-c"])
        # The docs show the same securityContext.
        shown = yaml.safe_load(blocks(section("### A Kubernetes indexed job"), "yaml")[0])
        self.assertEqual(shown["containers"][0]["securityContext"],
                         container["securityContext"])
        for index in (0, 19):
            self.run_here(container["command"][2], variables={"JOB_COMPLETION_INDEX": str(index)})
        self.assertEqual(self.statuses(os.path.join("grades", "0")), {"s00": "0"})
        self.assertEqual(self.statuses(os.path.join("grades", "19")), {"s19": "0"})


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
