#!/usr/bin/python3
"""What makes a class of hundreds quicker to grade, tested for doing the same work: a build
with the class's precompiled quillby.h uses the header it was given and makes the same
program, and one whose options differ parses the header as without. BUILD_DIR is the build to
install (the toolkit in a scratch prefix), as for grade_test.py."""

import os
import shlex
import signal
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from quillby_snap import precompiled  # noqa: E402


class PrecompiledHeader(unittest.TestCase):
    GREETING = ('#include <quillby.h>\n\nSimpleWindow W("Hello Quillby", 10.0, 4.0, '
                "Position(15.0, 6.0));\n\nint ApiMain() {\n    W.Open();\n    return 0;\n}\n")

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="speed-test-")
        self.folder = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def test_builds_use_the_class_header_and_make_the_same_program(self):
        prefix = os.path.join(self.folder, "prefix")
        subprocess.run(["cmake", "--install", os.environ["BUILD_DIR"], "--prefix", prefix],
                       check=True, stdout=subprocess.DEVNULL, timeout=120)
        config = os.path.join(prefix, "bin", "quillby-config")
        cflags, libraries = (shlex.split(subprocess.run(
            [config, option], capture_output=True, text=True, check=True, timeout=30).stdout)
            for option in ("--cflags", "--libs"))
        compiler = shlex.split(os.environ.get("CXX", "c++"))
        include = precompiled.precompile(compiler, cflags, os.path.join(self.folder, "pch"))
        self.assertIsNotNone(include)
        self.assertTrue(os.path.isfile(os.path.join(include, "quillby.h.gch")))
        source = os.path.join(self.folder, "greeting.cpp")
        with open(source, "w") as file:
            file.write(self.GREETING)
        # -H names each header read; "!" marks a precompiled one that was used.
        used = subprocess.run([*compiler, "-std=c++17", f"-I{include}", *cflags, "-H",
                               "-fsyntax-only", source], capture_output=True, text=True,
                              timeout=120)
        self.assertEqual(used.returncode, 0, used.stderr)
        self.assertIn(f"! {include}/quillby.h.gch", used.stderr)
        # Options that differ from the header's: the header is parsed instead, as without.
        other = subprocess.run([*compiler, "-std=c++20", f"-I{include}", *cflags, "-H",
                                "-fsyntax-only", source], capture_output=True, text=True,
                               timeout=120)
        self.assertEqual(other.returncode, 0, other.stderr)
        self.assertNotIn("! ", other.stderr)
        for flags in ([f"-I{include}", *cflags], list(cflags)):
            built = subprocess.run([*compiler, "-std=c++17", *flags, source, "-o",
                                    os.path.join(self.folder, "greeting"), *libraries],
                                   capture_output=True, text=True, timeout=120)
            self.assertEqual(built.returncode, 0, built.stderr)

    def test_without_a_header_to_precompile_there_is_none(self):
        for cflags in ([], ["-I/nonexistent"], [f"-I{self.folder}"]):
            with self.subTest(cflags=cflags):
                self.assertIsNone(precompiled.precompile(["c++"], cflags,
                                                         os.path.join(self.folder, "pch")))
        with open(os.path.join(self.folder, "quillby.h"), "w") as file:
            file.write("#error not a header\n")
        self.assertIsNone(precompiled.precompile(["c++"], [f"-I{self.folder}"],
                                                 os.path.join(self.folder, "made")))


if __name__ == "__main__":
    signal.signal(signal.SIGALRM, lambda *unused: sys.exit("the test took too long"))
    signal.alarm(200)
    unittest.main(argv=sys.argv, verbosity=2)
