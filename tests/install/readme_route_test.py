#!/usr/bin/python3
"""Follows the README's route for contributors as a new user would, from a fresh copy of the
sources: scripts/run-sample.sh, the README's install into ~/.local, each build of the README's
program that it shows, and a picture of it through the installed quillby-snap. The commands
are the README's own lines, run with sh, with HOME a folder of its own and no DISPLAY.

Usage: readme_route_test.py SOURCE_DIR WORK_DIR
The copy holds what a clone would once the work is committed: the files in git's index, as
they are now in the working tree, with the modes git records; a file git does not know of is
left out, as a clone would leave it. WORK_DIR is emptied first and removed when the route
passes. Exits with 77 (skipped) when SOURCE_DIR is no git checkout."""

import os
import shutil
import signal
import subprocess
import sys
import tempfile

from PIL import Image

SECTION = "**From source, for contributors.**"
TITLE = "Hello"  # the README program's window
BLUE, BLACK = (0, 0, 255), (0, 0, 0)
# What the README says the install puts into ~/.local, a file for each kind.
INSTALLED = ("include/quillby.h", "include/quillby/Picture.h", "lib/libquillby.a",
             "lib/pkgconfig/quillby.pc", "lib/cmake/quillby/quillbyConfig.cmake",
             "bin/quillby-config", "bin/quillby-snap", "share/man/man1/quillby-snap.1.gz",
             "share/doc/quillby/README.md")
# The builds the README names, each found in a line that made a program.
WAYS = ("quillby-config --compile", "quillby-config --cflags --libs",
        "pkg-config --cflags --libs quillby", "-DCMAKE_PREFIX_PATH")


class RouteFailed(Exception):
    pass


def index_modes(source: str) -> dict[str, str]:
    """The mode git records for each file of its index, such as 100755 or 120000."""
    listed = subprocess.run(["git", "-C", source, "ls-files", "-z", "--stage"],
                            capture_output=True, check=True, timeout=60).stdout
    modes = {}
    for record in listed.decode().split("\0"):
        if record:
            meta, path = record.split("\t", 1)
            modes[path] = meta.split()[0]
    return modes


def fresh_copy(source: str, copy: str) -> None:
    """Copies the files a clone would hold, with the modes git records for them."""
    for path, mode in sorted(index_modes(source).items()):
        origin, target = os.path.join(source, path), os.path.join(copy, path)
        if not os.path.lexists(origin):
            continue  # deleted in the working tree: the clone would not have it
        os.makedirs(os.path.dirname(target), exist_ok=True)
        if os.path.islink(origin):
            os.symlink(os.readlink(origin), target)
        else:
            shutil.copyfile(origin, target)
            os.chmod(target, 0o755 if mode == "100755" else 0o644)


def fenced_blocks(lines: list[str]) -> list[tuple[str, str]]:
    """(language, text) of each fenced block among the lines, in order."""
    blocks: list[tuple[str, str]] = []
    language: str | None = None
    body: list[str] = []
    for line in lines:
        if language is None and line.startswith("```"):
            language, body = line[3:].strip(), []
        elif language is not None and line.strip() == "```":
            blocks.append((language, "".join(body)))
            language = None
        elif language is not None:
            body.append(line)
    return blocks


def readme_route(readme: str) -> tuple[str, list[str], str, list[str]]:
    """The README's program, its install lines, its CMakeLists.txt and the lines that build
    and photograph the program, as the contributors' paragraph gives them."""
    with open(readme, encoding="utf-8") as page:
        lines = page.readlines()
    programs = [text for language, text in fenced_blocks(lines) if language == "cpp"]
    start = next(number for number, line in enumerate(lines) if line.startswith(SECTION))
    end = next((number for number in range(start + 1, len(lines))
                if lines[number].startswith(("**", "## "))), len(lines))
    blocks = fenced_blocks(lines[start:end])
    shells = [text.splitlines() for language, text in blocks if language == "sh"]
    cmake = [text for language, text in blocks if language == "cmake"]
    if not programs or len(shells) < 2 or len(cmake) != 1:
        raise RouteFailed("the README has no program, no install block, no build blocks or "
                          "not one CMakeLists.txt in its contributors' paragraph")
    in_program = [line for block in shells[1:] for line in block if line.strip()]
    return programs[0], [line for line in shells[0] if line.strip()], cmake[0], in_program


def run(command: str, folder: str, environment: dict[str, str], timeout: int) -> None:
    """Runs the shell line in the folder, bounded with all it starts, its output in a log."""
    print(f"$ {command}    (in {folder})", flush=True)
    with tempfile.TemporaryFile() as log:
        process = subprocess.Popen(["sh", "-c", command], cwd=folder, env=environment,
                                   stdout=log, stderr=subprocess.STDOUT,
                                   stdin=subprocess.DEVNULL, start_new_session=True)
        try:
            status: int | None = process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            status = None
        finally:
            # Whatever the line left running in its session goes with it.
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            process.wait()
        log.seek(0)
        output = log.read().decode(errors="replace")
    if status is None:
        raise RouteFailed(f"did not end within {timeout} s:\n{output}")
    if status != 0:
        raise RouteFailed(f"ended with status {status}:\n{output}")


def check_picture(path: str) -> None:
    """The picture shows the README program's window: its blue rectangle and black text."""
    if not os.path.isfile(path):
        raise RouteFailed(f"no picture {path}")
    with Image.open(path) as picture:
        counted = picture.convert("RGB").getcolors(maxcolors=1 << 24) or []
    colours: dict[object, int] = {colour: count for count, colour in counted}
    if colours.get(BLUE, 0) < 1000 or colours.get(BLACK, 0) < 20:
        raise RouteFailed(f"{path} does not show the blue rectangle and the text")


def modified(paths: list[str]) -> dict[str, int | None]:
    """Each path's modification time, or None where there is no file."""
    return {path: os.stat(path).st_mtime_ns if os.path.isfile(path) else None
            for path in paths}


def install(copy: str, environment: dict[str, str], lines: list[str]) -> str:
    """Builds the sample and installs as the README says; the prefix it installed into."""
    run("scripts/run-sample.sh", copy, environment, 400)
    if not os.path.isfile(os.path.join(copy, "greeting.png")):
        raise RouteFailed("scripts/run-sample.sh left no greeting.png")
    for line in lines:
        run(line, copy, environment, 120)
    prefix = os.path.join(environment["HOME"], ".local")
    for installed in INSTALLED:
        if not os.path.exists(os.path.join(prefix, installed)):
            raise RouteFailed(f"the install left no ~/.local/{installed}")
    print("installed into ~/.local: headers, library, pkg-config and CMake files, "
          "quillby-config, quillby-snap", flush=True)
    return prefix


def build_and_photograph(folder: str, work: str, snap: str, environment: dict[str, str],
                         lines: list[str]) -> None:
    """Runs the README's lines in the program's folder: each build must make a program that
    the installed quillby-snap runs and photographs, and the README's own picture must show."""
    programs = [os.path.join(folder, "hello"), os.path.join(folder, "build", "hello")]
    built: list[str] = []
    photographed = False
    for line in lines:
        if line.split()[0].endswith("/quillby-snap"):
            run(line, folder, environment, 120)
            check_picture(os.path.join(folder, "hello.png"))
            print("the installed quillby-snap photographed ./hello", flush=True)
            photographed = True
            continue
        before = modified(programs)
        run(line, folder, environment, 300)
        made = [path for path, time in modified(programs).items() if time != before[path]]
        if not made:
            raise RouteFailed(f"made no program: {line}")
        for path in made:
            built.append(line)
            shot = os.path.join(work, f"build-{len(built)}.png")
            run(f"'{snap}' --out '{work}/run-{len(built)}' shot {TITLE} '{shot}' "
                f"close {TITLE} exit 0 -- '{path}'", folder, environment, 120)
            check_picture(shot)
            print(f"{os.path.relpath(path, folder)} runs and shows its window", flush=True)
    for way in WAYS:
        if not any(way in line for line in built):
            raise RouteFailed(f"no line of the README builds the program with {way}")
    if not photographed:
        raise RouteFailed("no line of the README photographs the program with quillby-snap")


def follow(source: str, work: str) -> None:
    """The whole route, in folders of its own under work."""
    copy, home, folder = (os.path.join(work, name) for name in ("quillby", "home", "hello"))
    fresh_copy(source, copy)
    os.makedirs(home)
    os.makedirs(folder)
    # The machine's own PATH and nothing of the developer's: no display, no settings. The
    # build takes four jobs, since the other tests run beside it.
    environment = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": home,
                   "LANG": "C.UTF-8", "JOBS": "4"}
    program, install_lines, cmake_lists, in_program = readme_route(
        os.path.join(copy, "README.md"))
    prefix = install(copy, environment, install_lines)
    with open(os.path.join(folder, "hello.cpp"), "w", encoding="utf-8") as source_file:
        source_file.write(program)
    with open(os.path.join(folder, "CMakeLists.txt"), "w", encoding="utf-8") as lists:
        lists.write(cmake_lists)
    build_and_photograph(folder, work, os.path.join(prefix, "bin", "quillby-snap"),
                         environment, in_program)


def main() -> int:
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    source, work = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    checkout = subprocess.run(["git", "-C", source, "rev-parse", "--show-toplevel"],
                              capture_output=True, text=True, timeout=60)
    if checkout.returncode != 0 or os.path.realpath(checkout.stdout.strip()) != \
            os.path.realpath(source):
        print(f"skipped: {source} is not a git checkout, so there is nothing to clone")
        return 77
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    try:
        follow(source, work)
    except RouteFailed as failure:
        print(f"the README's route failed: {failure}\n(what it left is in {work})",
              file=sys.stderr)
        return 1
    shutil.rmtree(work, ignore_errors=True)
    print("the README's route works from a fresh copy")
    return 0


if __name__ == "__main__":
    sys.exit(main())
