#!/usr/bin/env python3
"""Compiles every ```cpp block of a Markdown file that defines ApiMain, verbatim, links it
with the toolkit and runs it on a private X server, where a closer closes its windows.

Usage: blocks.py --workdir DIR --closer PROGRAM --xrun XRUN.py --include DIR|DIR...
                 -- COMPILER ARGS... -- LIBRARIES... FILE.md
Each compile runs as COMPILER ARGS... -IDIR... BLOCK.cpp -o BLOCK LIBRARIES...
The blocks' windows are closed by PROGRAM [SECONDS]."""

import argparse
import os
import re
import subprocess
import sys

API_MAIN = re.compile(r"\bint\s+ApiMain\s*\(\s*\)\s*\{")


def program_blocks(path, only_programs=True):
    """(line number, text) of each ```cpp block that defines ApiMain, or of every one."""
    blocks, current, start = [], None, 0
    with open(path) as source:
        for number, line in enumerate(source, 1):
            if current is None:
                if line.strip() == "```cpp":
                    current, start = [], number + 1
            elif line.strip() == "```":
                text = "".join(current)
                if API_MAIN.search(text) or not only_programs:
                    blocks.append((start, text))
                current = None
            else:
                current.append(line)
    return blocks


def run_with_closer(program, closer, timeout):
    """The program's exit status; its windows are closed for it as they appear."""
    helper = subprocess.Popen([closer, str(timeout)])
    try:
        return subprocess.run([program], timeout=timeout).returncode
    except subprocess.TimeoutExpired:
        print(f"{program} did not end within {timeout} s", file=sys.stderr)
        return 124
    finally:
        helper.kill()
        helper.wait()


def command_line(arguments):
    """The options, the compile command with the include folders, and the libraries."""
    separators = [i for i, word in enumerate(arguments) if word == "--"]
    if len(separators) < 2:
        sys.exit(__doc__)
    first, second = separators[0], separators[1]
    parser = argparse.ArgumentParser()
    parser.add_argument("--workdir", required=True)
    parser.add_argument("--closer", required=True)
    parser.add_argument("--xrun", required=True)
    parser.add_argument("--include", required=True, help="include folders, separated by |")
    parser.add_argument("markdown")
    options = parser.parse_args(arguments[:first] + arguments[-1:])
    options.includes = [folder for folder in options.include.split("|") if folder]
    compiler = arguments[first + 1:second] + ["-I" + folder for folder in options.includes]
    return options, compiler, arguments[second + 1:-1]


def main():
    if sys.argv[1:2] == ["--run"]:
        return run_with_closer(sys.argv[2], sys.argv[3], int(sys.argv[4]))
    options, compiler, libraries = command_line(sys.argv[1:])

    os.makedirs(options.workdir, exist_ok=True)
    stem = os.path.splitext(os.path.basename(options.markdown))[0]
    failures = 0
    blocks = program_blocks(options.markdown)
    for line, text in blocks:
        where = f"{options.markdown}:{line}"
        source = os.path.join(options.workdir, f"{stem}-{line}.cpp")
        program = source[:-4]
        with open(source, "w") as out:
            out.write(text)
        built = subprocess.run(compiler + [source, "-o", program] + libraries)
        if built.returncode != 0:
            print(f"{where}: the block does not compile", file=sys.stderr)
            failures += 1
            continue
        status = subprocess.run(
            [sys.executable, options.xrun, "--timeout", "60", "--", sys.executable,
             os.path.abspath(__file__), "--run", program, options.closer, "30"]).returncode
        if status != 0:
            print(f"{where}: the block's program ended with status {status}", file=sys.stderr)
            failures += 1
            continue
        print(f"{where}: compiles, runs and ends with status 0")
    print(f"{options.markdown}: {len(blocks)} program blocks, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
