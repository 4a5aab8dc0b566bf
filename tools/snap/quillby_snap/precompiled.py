"""quillby.h precompiled once for a class, so that each student's build reads it instead of
parsing the toolkit's headers and the standard library's again: most of a greeting's build.
The header is the toolkit's own, compiled by the grader with the builds' compiler and options
into a folder of its own, which the builds then see read-only and put first on the include
path. A build whose options differ finds the header beside the precompiled one and parses it,
as it does without."""

import os
import shutil
import subprocess
from collections.abc import Sequence

HEADER = "quillby.h"
SECONDS = 120.0


def header_folder(cflags: Sequence[str]) -> str | None:
    """The folder, of those the compiler's -I options name, that holds quillby.h."""
    for flag in cflags:
        if flag.startswith("-I") and os.path.isfile(os.path.join(flag[2:], HEADER)):
            return flag[2:]
    return None


def precompile(compiler: Sequence[str], cflags: Sequence[str], folder: str,
               seconds: float = SECONDS) -> str | None:
    """Copies the headers' folder that cflags name into folder/include and compiles quillby.h
    there with the compiler, -std=c++17 and cflags, as the builds compile; that folder, or None
    where there is no header to copy or the compiler does not make one (the builds then parse
    the header each time, as they would without)."""
    source = header_folder(cflags)
    if source is None:
        return None
    include = os.path.join(folder, "include")
    try:
        shutil.copytree(source, include, symlinks=False)
        made = subprocess.run([*compiler, "-std=c++17", *cflags, "-x", "c++-header",
                               os.path.join(include, HEADER), "-o",
                               os.path.join(include, HEADER + ".gch")],
                              stdin=subprocess.DEVNULL, capture_output=True, timeout=seconds)
    except (OSError, subprocess.TimeoutExpired, shutil.Error):
        return None
    if made.returncode != 0 or not os.path.isfile(os.path.join(include, HEADER + ".gch")):
        return None
    # Readable by the unprivileged builds, writable by none of them.
    for root, folders, files in os.walk(include):
        for name in folders:
            os.chmod(os.path.join(root, name), 0o755)
        for name in files:
            os.chmod(os.path.join(root, name), 0o644)
    os.chmod(include, 0o755)
    return include
