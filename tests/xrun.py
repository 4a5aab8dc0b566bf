#!/usr/bin/env python3
"""Runs one command on a private Xvfb, optionally with a window manager (openbox, metacity or
icewm) and a font path that lacks some fonts, and returns the command's exit status. Every wait
is bounded; the servers are stopped whatever happens."""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

# The server is started and stopped as quillby-snap does it.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "snap"))
from quillby_snap.xserver import start_xvfb, stop  # noqa: E402
from xproxy import NoBigRequestsProxy  # noqa: E402

MISC_FONTS = "/usr/share/fonts/X11/misc"
WINDOW_MANAGERS = {
    "openbox": ["openbox", "--sm-disable"],
    "metacity": ["metacity", "--sm-disable", "--no-composite"],
    "icewm": ["icewm"],
}


def font_path_without(names, workdir):
    """A copy of the misc font directory in which the aliases in names do not resolve, nor the
    full font names among them (those that start with "-")."""
    folder = os.path.join(workdir, "fonts")
    os.mkdir(folder)
    # The server does not follow symbolic links to font files: link them hard, or copy.
    for entry in os.listdir(MISC_FONTS):
        if entry.endswith((".pcf.gz", ".pcf")):
            source, target = os.path.join(MISC_FONTS, entry), os.path.join(folder, entry)
            try:
                os.link(source, target)
            except OSError:
                shutil.copy(source, target)
    with open(os.path.join(MISC_FONTS, "fonts.dir")) as source:
        entries = [line for line in source.readlines()[1:]
                   if line.split(maxsplit=1)[1:] and line.split(maxsplit=1)[1].strip() not in names]
    with open(os.path.join(folder, "fonts.dir"), "w") as target:
        target.write(f"{len(entries)}\n" + "".join(entries))
    with open(os.path.join(MISC_FONTS, "fonts.alias")) as source, open(
        os.path.join(folder, "fonts.alias"), "w"
    ) as target:
        for line in source:
            words = line.split()
            if words and words[0] in names:
                continue
            target.write(line)
    # Without a font of some size the server would scale another size of it to that one.
    unscaled = ":unscaled" if any(name.startswith("-") for name in names) else ""
    return folder + unscaled + ",built-ins"


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--screen", default="1024x768x24", help="WxHxD of screen 0")
    parser.add_argument("--wm", action="store_true", help="start openbox")
    parser.add_argument("--window-manager", choices=sorted(WINDOW_MANAGERS),
                        help="start this window manager instead")
    parser.add_argument("--without-font", action="append", default=[],
                        help="a font alias, or a full font name, the server must not know")
    parser.add_argument("--without-big-requests", action="store_true",
                        help="hide the BIG-REQUESTS extension behind a proxy")
    parser.add_argument("--without-extension", action="append", default=[],
                        help="an extension the server leaves out, such as RENDER (Xvfb cannot "
                        "leave out BIG-REQUESTS)")
    parser.add_argument("--timeout", type=float, default=120.0)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    command = options.command[1:] if options.command[:1] == ["--"] else options.command
    if not command:
        parser.error("no command")

    server = window_manager = proxy = None
    workdir = tempfile.mkdtemp(prefix="quillby-x-")
    try:
        font_path = MISC_FONTS + ",built-ins"
        if options.without_font:
            font_path = font_path_without(set(options.without_font), workdir)
        authority = os.path.join(workdir, "Xauthority")
        server, name = start_xvfb(options.screen, 20, font_path, authority=authority,
                                  without_extensions=options.without_extension)
        if options.without_big_requests:
            proxy = NoBigRequestsProxy(name)
            name = proxy.display
        environment = dict(os.environ, DISPLAY=name, XAUTHORITY=authority,
                           QUILLBY_TEST_SCREEN=options.screen)
        # For a test that kills the server.
        environment["QUILLBY_TEST_XVFB_PID"] = str(server.pid)
        # A program that plays sound plays it into ALSA's null device, never the loudspeakers;
        # the sound tests give their programs a recording device of their own.
        alsa = os.path.join(workdir, "asound.conf")
        with open(alsa, "w") as configuration:
            configuration.write("pcm.!default { type null }\n")
        environment["ALSA_CONFIG_PATH"] = alsa
        if options.wm or options.window_manager:
            home = os.path.join(workdir, "home")
            os.mkdir(home)
            wm_command = WINDOW_MANAGERS[options.window_manager or "openbox"]
            window_manager = subprocess.Popen(
                wm_command, env=dict(environment, HOME=home),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
            environment["QUILLBY_TEST_WM"] = "1"
            # For a test that kills the window manager.
            environment["QUILLBY_TEST_WM_PID"] = str(window_manager.pid)
        try:
            result = subprocess.run(command, env=environment, timeout=options.timeout)
            return result.returncode
        except subprocess.TimeoutExpired:
            print(f"xrun: {command[0]} did not end within {options.timeout} s", file=sys.stderr)
            return 124
    finally:
        if proxy:
            proxy.close()
        stop(window_manager)
        stop(server)
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
