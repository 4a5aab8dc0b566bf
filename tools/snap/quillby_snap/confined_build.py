"""A student's build in container mode: the sandbox's builder and compiler, with the staged
folder's own paths, as a slot's user under the confinement."""

import os
from collections.abc import Callable, Sequence

from . import build, confine
from .control_groups import ControlGroups


def contained(compiler: Sequence[str], flags: "build.Flags", folder: str, names: Sequence[str],
              groups: ControlGroups, bounds: "build.Bounds", descriptor: int, uid: int,
              precompiled: "str | None" = None
              ) -> tuple[list[str], Callable[[], None], str, dict[str, str]]:
    """The build in container mode: the sandbox's builder and compiler, with the staged
    folder's own paths, as the slot's user, who may write only a folder of its own there."""
    own = os.path.join(folder, "tmp")
    if not os.path.isdir(own):
        os.mkdir(own, 0o700)
    os.chown(own, uid, uid)
    quillby, sources, made = (os.path.join(folder, "quillby"), os.path.join(folder, "sources"),
                              os.path.join(own, "program"))
    cflags, libraries = ([flag[:2] + quillby + flag[10:] if flag[2:].startswith("/quillby/")
                          else flag for flag in staged] for staged in flags)
    # The plan's own limit counts the processes of the slot's user.
    command = ["/usr/bin/python3", "-I", "-S", "-c", build.BUILDER, "0", str(descriptor), made, "--",
               *compiler, "-std=c++17", *cflags, *names, "-o", made, *libraries]
    plan = confine.plan(uid - confine.UID_BASE, cpu_seconds=build.COMPILE_SECONDS,
                        address_bytes=0 if groups.memory else bounds.memory_bytes,
                        processes=0 if groups.pids else bounds.processes,
                        file_bytes=build.COMPILE_FILE_BYTES,
                        readable=(quillby, sources, *([precompiled] if precompiled else [])),
                        writable=(own,))
    confined = confine.prepare(plan)

    def prepare() -> None:
        groups.join()
        confined()

    return command, prepare, sources, dict(build.environment(), HOME=own, TMPDIR=own)
