#!/usr/bin/python3
"""What makes a class of hundreds quicker to grade, tested for doing the same work: a build
with the class's precompiled quillby.h uses the header it was given and makes the same
program, and one whose options differ parses the header as without. BUILD_DIR is the build to
install (the toolkit in a scratch prefix), as for grade_test.py. The runs grade forks are
tested with plain programs of the test's own, each bounded by its run and by the test."""

import json
import os
import shlex
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from Xlib import X, Xatom, display, error

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path[0:0] = [os.path.dirname(HERE), os.path.join(os.path.dirname(HERE), "..", "explain")]
from quillby_snap import precompiled  # noqa: E402
from quillby_snap.children import Children, wait_bounded  # noqa: E402
from quillby_snap.forks import Forks  # noqa: E402
from quillby_snap.servers import Servers, answer  # noqa: E402
from quillby_snap.options import RunOptions  # noqa: E402
from quillby_snap.status import Status  # noqa: E402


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


def wait_for(condition, seconds=20):
    deadline = time.monotonic() + seconds
    while not condition():
        if time.monotonic() > deadline:
            raise AssertionError("waited too long")
        time.sleep(0.01)


def gone(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return True
    with open(f"/proc/{pid}/stat") as file:
        return file.read().rsplit(")", 1)[1].split()[0] == "Z"


class ForkedRuns(unittest.TestCase):
    """A run forked from the one process that imported the tool: a process of its own, as a
    run started from its command is."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="speed-test-")
        self.folder = self.scratch.name
        self.forks = Forks()
        self.addCleanup(self.scratch.cleanup)
        self.addCleanup(self.forks.close)

    def order(self, script, timeout=5.0):
        """A run without the sandbox of a shell script of the test's own, with no steps."""
        program = os.path.join(self.folder, "program")
        with open(program, "w") as file:
            file.write("#!/bin/sh\n" + script)
        os.chmod(program, 0o755)
        run = os.path.join(self.folder, "run")
        os.makedirs(run, exist_ok=True)
        options = RunOptions(out=run, sandbox=False, timeout=timeout, settle=0)
        return run, {"options": options.as_record(), "steps": [], "command": [program]}

    def fork(self, order, run, environment):
        with open(os.path.join(run, "snap.log"), "w") as log:
            return self.forks.fork(order, run, environment, log.fileno())

    def test_a_run_has_its_own_session_folder_environment_and_error_stream(self):
        run, order = self.order("echo started > \"$MARK\"\nexec sleep 60\n", timeout=30)
        mark = os.path.join(self.folder, "started")
        worker = self.fork(order, run, dict(os.environ, MARK=mark))
        self.addCleanup(lambda: gone(worker.pid) or os.killpg(worker.pid, signal.SIGKILL))
        # The program, run without the sandbox, sees the run's environment.
        wait_for(lambda: os.path.exists(mark))
        self.assertEqual(os.getsid(worker.pid), worker.pid)
        self.assertNotEqual(os.getsid(worker.pid), os.getsid(self.forks.process.pid))
        self.assertEqual(os.readlink(f"/proc/{worker.pid}/cwd"), os.path.realpath(run))
        self.assertEqual(os.readlink(f"/proc/{worker.pid}/fd/2"),
                         os.path.realpath(os.path.join(run, "snap.log")))
        # Past its bound the run goes, with all it started.
        self.assertIsNone(wait_bounded(worker, 0.5, Children()))
        self.assertTrue(gone(worker.pid))
        with self.assertRaises(ProcessLookupError):
            os.killpg(worker.pid, 0)

    def test_the_return_code_is_the_runs_status_and_its_verdict_is_written(self):
        run, order = self.order("exit 3\n")
        code = wait_bounded(self.fork(order, run, os.environ), 60, Children())
        with open(os.path.join(run, "snap.json")) as file:
            verdict = json.load(file)
        self.assertEqual(code, verdict["status"])
        self.assertNotEqual(code, 0)
        self.assertEqual(verdict["exit"], 3)

    def test_a_forking_process_that_died_is_started_again(self):
        run, order = self.order("exit 0\n")
        for _ in range(2):
            wait_bounded(self.fork(order, run, os.environ), 60, Children())
            first = self.forks.process
            first.kill()
            first.wait(10)
            code = wait_bounded(self.fork(order, run, os.environ), 60, Children())
            self.assertIsNotNone(code)
            self.assertIsNot(self.forks.process, first)

    def test_an_order_that_is_not_a_run_ends_as_the_tools_failure(self):
        run, _ = self.order("exit 0\n")
        code = wait_bounded(self.fork({"nothing": "here"}, run, os.environ), 60, Children())
        self.assertEqual(code, Status.USAGE)
        with open(os.path.join(run, "snap.log")) as file:
            self.assertIn("the tool failed: KeyError", file.read())


class LentServers(unittest.TestCase):
    """The servers grade keeps: each lent again only as good as fresh, a client of the last
    run being the test itself."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="speed-test-")
        self.addCleanup(self.scratch.cleanup)
        self.servers = Servers("640x480x24", 1, 10)
        self.addCleanup(lambda: self.servers.close())

    def connect(self, server):
        """A client of the server with the cookie it has now, as a run's is."""
        authority = os.path.join(self.scratch.name, "Xauthority")
        shutil.copyfile(server.authority, authority)
        os.environ["XAUTHORITY"] = authority
        return display.Display(server.display)

    def test_a_server_is_lent_again_with_nothing_of_the_last_run(self):
        with self.servers.lend() as server:
            first, old = server.process.pid, server.cookie
            client = self.connect(server)
            root = client.screen().root
            fresh = [client.get_atom_name(atom) for atom in root.list_properties()]
            left = client.intern_atom("QUILLBY_LEFT_BEHIND")
            root.change_property(left, Xatom.STRING, 8, b"A")
            kept = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
            kept.set_selection_owner(left, X.CurrentTime)
            client.set_access_control(X.DisableAccess)
            client.set_close_down_mode(X.RetainPermanent)
            client.warp_pointer(10, 10, src_window=X.NONE)
            client.sync()
            client.close()
        with self.servers.lend() as server:
            self.assertEqual(server.process.pid, first)
            self.assertNotEqual(server.cookie, old)
            client = self.connect(server)
            try:
                self.assertEqual(client.get_atom("QUILLBY_LEFT_BEHIND", only_if_exists=True),
                                 X.NONE)
                root = client.screen().root
                self.assertEqual(root.query_tree().children, [])
                self.assertEqual([client.get_atom_name(a) for a in root.list_properties()],
                                 fresh)
                self.assertEqual(client.list_hosts().mode, X.EnableAccess)
                pointer = root.query_pointer()
                self.assertEqual((pointer.root_x, pointer.root_y), (320, 240))
            finally:
                client.close()
            # The last run's cookie opens it no more, once the reset our client's end makes
            # is over.
            told = []
            wait_for(lambda: told.append(answer(server.display, old, 5)) or told[-1] is not None)
            self.assertEqual(told[-1], 0)

    def test_the_connection_that_holds_a_server_fresh_never_reaches_the_program(self):
        # A first run's end, so that the server is lent with its keeper.
        with self.servers.lend() as server:
            self.connect(server).close()
        forks = Forks()
        self.addCleanup(forks.close)
        folder = self.scratch.name
        program, listed = os.path.join(folder, "program"), os.path.join(folder, "listed")
        with open(program, "w") as file:
            file.write(f'#!/bin/sh\nls -l /proc/$$/fd > {listed}.part\nmv {listed}.part '
                       f'{listed}\nexec sleep 30\n')
        os.chmod(program, 0o755)
        options = RunOptions(out=folder, sandbox=False, timeout=30, settle=0,
                             size="640x480x24")
        with self.servers.lend() as server:
            self.assertIsNotNone(server.keeper)
            keeper = f"socket:[{os.fstat(server.keeper.fileno()).st_ino}]"
            with open(os.path.join(folder, "snap.log"), "w") as log:
                worker = forks.fork({"options": options.as_record(), "steps": [],
                                     "command": [program], "server": server.record()},
                                    folder, os.environ, log.fileno(), server.keeper.fileno())
            server.let_go()
            self.addCleanup(lambda: gone(worker.pid) or os.killpg(worker.pid, signal.SIGKILL))
            wait_for(lambda: os.path.exists(listed))
            with open(listed) as file:
                self.assertNotIn(keeper, file.read())
            held = [os.readlink(f"/proc/{worker.pid}/fd/{fd}")
                    for fd in os.listdir(f"/proc/{worker.pid}/fd")]
            self.assertNotIn(keeper, held)
            self.assertIsNone(wait_bounded(worker, 0.1, Children()))

    def test_a_server_a_client_still_holds_or_that_died_is_not_lent_again(self):
        for case in ("a client stays", "the server died"):
            with self.subTest(case=case):
                with self.servers.lend() as server:
                    self.assertIsNotNone(server)
                    client = self.connect(server)
                    if case == "the server died":
                        server.process.kill()
                        server.process.wait(10)
                with self.servers.lend() as none:
                    self.assertIsNone(none)
                self.servers.close()  # once the server is made fresh or stopped
                self.assertIsNotNone(server.process.poll())
                with self.assertRaises(error.ConnectionClosedError):
                    client.sync()
                self.servers = Servers("640x480x24", 1, 10)


if __name__ == "__main__":
    signal.signal(signal.SIGALRM, lambda *unused: sys.exit("the test took too long"))
    signal.alarm(200)
    unittest.main(argv=sys.argv, verbosity=2)
