#!/usr/bin/env python3
"""Runs blocks.py, with the arguments given, on mixed_blocks.md: the program compiles and
runs, the fragment is left alone, the broken program fails the page and is named by line."""

import os
import subprocess
import sys

here = os.path.dirname(os.path.abspath(__file__))
page = os.path.join(here, "mixed_blocks.md")
result = subprocess.run([sys.executable, os.path.join(here, "blocks.py")] + sys.argv[1:] + [page],
                        capture_output=True, text=True)
expected = [
    (result.returncode == 1, "the page fails"),
    (f"{page}:4: compiles, runs and ends with status 0" in result.stdout, "the program runs"),
    (f"{page}:18: the block does not compile" in result.stderr, "the broken block is named"),
    (f"{page}: 2 program blocks, 1 failed" in result.stdout, "the fragment is not a program"),
]
failed = [what for ok, what in expected if not ok]
if failed:
    print("not as expected: " + ", ".join(failed))
    print(result.stdout + result.stderr)
    sys.exit(1)
print("mixed page reported as expected")
