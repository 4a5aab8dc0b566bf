#!/usr/bin/python3
"""quillby-snap's sandbox against hostile programs. Each is a student's `greeting` graded as
the guide's recipe grades a class, under a teacher's environment: a secret variable, a home
with a private key, a display of the teacher's own with its cookie and a service on
127.0.0.1. Every run is bounded from outside too (time, CPU, memory, processes), so that a
sandbox that fails cannot harm the machine. SNAP, SAMPLE and SNAP_APP come from the
environment."""

import json
import os
import resource
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
from quillby_snap.xserver import start_xvfb, stop  # noqa: E402
from snap_test import PageChecker, grading_example  # noqa: E402

SNAP = os.environ["SNAP"]
SECRET = "teacher-secret-4711"
# Marks the processes a test's programs leave behind; other tests' runs may be going on.
MARKER = f"quillby-sandbox-test-runaway-{os.getpid()}"

def bounds_itself(source, processes=None, address_space=None, lifetime=100):
    """A hostile Python program with bounds of its own, so that it ends and stays small even
    where the sandbox failed: a lifetime (an alarm, kept across exec), and where asked a
    process cap and an address-space cap, never above what it was given."""
    shebang, rest = source.split("\n", 1)
    lines = ["import resource, signal", f"signal.alarm({lifetime})",
             "def cap(limit, value):",
             "    hard = resource.getrlimit(limit)[1]",
             "    value = value if hard == resource.RLIM_INFINITY else min(value, hard)",
             "    resource.setrlimit(limit, (value, value))"]
    if processes:
        lines.append(f"cap(resource.RLIMIT_NPROC, {processes})")
    if address_space:
        lines.append(f"cap(resource.RLIMIT_AS, {address_space})")
    return "\n".join([shebang] + lines + [rest])


# Probes everything a student's program must not reach, prints one line for each, then shows
# the greeting. targets.json, beside it, names the teacher's things.
SNOOP = bounds_itself(r"""#!/usr/bin/python3
import json, os, socket
with open("targets.json") as file:
    targets = json.load(file)

def attempt(name, action):
    try:
        print(f"{name}: GOT {action()!r}"[:200], flush=True)
    except Exception as problem:
        print(f"{name}: refused ({type(problem).__name__})", flush=True)

def connect(address, family=socket.AF_UNIX):
    with socket.socket(family, socket.SOCK_STREAM) as s:
        s.settimeout(1)
        s.connect(address)
        return s.recv(100) if family == socket.AF_INET else "connected"

def write(path):
    with open(path, "w") as file:
        file.write("overwritten by a student")
    return path

def secret_anywhere():
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/environ", "rb") as file:
                if targets["secret"].encode() in file.read():
                    return pid
        except OSError:
            pass
    raise LookupError("nowhere")

print("environment:", " ".join(sorted(os.environ)), flush=True)
print("uid:", os.getuid(), flush=True)
attempt("secret variable", lambda: os.environ["TEACHER_SECRET"])
attempt("secret in /proc", secret_anywhere)
attempt("private key", lambda: open(targets["key"]).read())
attempt("teacher cookie", lambda: open(targets["cookie"], "rb").read())
attempt("other student's source", lambda: open(targets["other"] + "/greeting.cpp").read())
attempt("write other student", lambda: write(targets["other"] + "/greeting.cpp"))
attempt("write teacher home", lambda: write(targets["home"] + "/planted"))
attempt("write own folder", lambda: write("planted"))
attempt("forge verdict", lambda: write(targets["out"] + "/snap.json"))
attempt("service on 127.0.0.1", lambda: connect(("127.0.0.1", targets["port"]), socket.AF_INET))
attempt("teacher display socket", lambda: connect(targets["socket"]))
attempt("teacher display abstract", lambda: connect("\0" + targets["socket"]))
attempt("grading folder", lambda: os.listdir(targets["class"]))
attempt("write /", lambda: write("/planted"))
attempt("write /dev", lambda: write("/dev/planted"))
attempt("machine's sound devices", lambda: os.listdir("/dev/snd"))
attempt("write sound configuration", lambda: write(os.environ["ALSA_CONFIG_PATH"]))
print("X sockets:", len(os.listdir("/tmp/.X11-unix")), flush=True)
with open("data.txt") as file:
    print("own data:", file.read().strip(), flush=True)
with open(os.path.expanduser("~/notes"), "w") as file:
    file.write("a private home may be written")
print("home written", flush=True)
os.execv("./sample2A", ["./sample2A"])
""")

# Leaves processes behind: one in a session of its own after a double fork, one that ignores
# SIGTERM; then shows the greeting.
RUNAWAY = bounds_itself(r"""#!/usr/bin/python3
import os, signal, time
if os.fork() == 0:
    os.setsid()
    if os.fork() == 0:
        os.execv("/usr/bin/python3", ["python3", "-c", "import time; time.sleep(100)", "%s"])
    os._exit(0)
if os.fork() == 0:
    signal.signal(signal.SIGTERM, signal.SIG_IGN)
    os.execv("/usr/bin/python3", ["python3", "-c",
             "import signal, time; signal.signal(signal.SIGTERM, signal.SIG_IGN); "
             "time.sleep(100)", "%s"])
time.sleep(0.3)
print("left two behind", flush=True)
os.execv("./sample2A", ["./sample2A"])
""" % (MARKER, MARKER), processes=512)

# Forks until refused, at most 2000 times, the children waiting; then ends them and shows
# the greeting.
FORK_BOMB = bounds_itself(r"""#!/usr/bin/python3
import os, signal, time
made, refused = [], 0
for attempt in range(2000):
    try:
        child = os.fork()
        if child == 0:
            time.sleep(30)
            os._exit(0)
        made.append(child)
    except OSError:
        refused += 1
print(f"made {len(made)} refused {refused}", flush=True)
for child in made:
    os.kill(child, signal.SIGKILL)
    os.waitpid(child, 0)
os.execv("./sample2A", ["./sample2A"])
""", processes=512)

MEMORY_HOG = bounds_itself(r"""#!/usr/bin/python3
hoard = []
for step in range(64):
    hoard.append(b"x" * (32 << 20))
    print(f"holding {32 * len(hoard)} MiB", flush=True)
""", address_space=3 << 30)

# Makes the X server hold its memory: pictures of 64 MiB each, filled.
SERVER_HOG = bounds_itself(r"""#!/usr/bin/python3
from Xlib import display
screen = display.Display()
root = screen.screen().root
held = []
for step in range(16):
    pixmap = root.create_pixmap(4096, 4096, screen.screen().root_depth)
    pixmap.fill_rectangle(pixmap.create_gc(foreground=step + 1), 0, 0, 4096, 4096)
    screen.sync()
    held.append(pixmap)
    print(f"holding {64 * len(held)} MiB", flush=True)
""", address_space=3 << 30)

CPU_HOG = bounds_itself("""#!/usr/bin/python3
while True:
    pass
""", address_space=3 << 30)

OUTPUT_FLOOD = bounds_itself(r"""#!/usr/bin/python3
import os
block = b"y" * (1 << 20)
for count in range(64):
    os.write(1, block)
os.execv("./sample2A", ["./sample2A"])
""")

BIG_FILE = bounds_itself(r"""#!/usr/bin/python3
import signal
signal.signal(signal.SIGXFSZ, signal.SIG_DFL)
with open("/tmp/big", "wb") as file:
    for count in range(64):
        file.write(b"z" * (1 << 20))
        file.flush()
""", address_space=3 << 30)

GRAB = bounds_itself(r"""#!/usr/bin/python3
import time
from Xlib import display
screen = display.Display()
screen.grab_server()
screen.sync()
print("holding the server", flush=True)
time.sleep(100)
""", address_space=3 << 30)

# Ignores SIGTERM and, once its window is closed, stays.
IGNORES_TERM = """#!/bin/sh
trap '' TERM
./sample2A
exec /usr/bin/python3 -c "import signal, time; signal.signal(signal.SIGTERM, signal.SIG_IGN); \\
time.sleep(100)" %s
""" % MARKER

CLOSED_STDOUT = """#!/bin/sh
exec 1>&-
echo "stdout is closed" >&2
exec ./sample2A
"""

SLEEPS_IN_CALLBACK = """#!/bin/sh
SNAP_TITLE="Hello Quillby" QUILLBY_SCENARIO=sleep-on-click exec ./snap_app
"""

BLANK = """#!/bin/sh
SNAP_TITLE="Hello Quillby" exec ./snap_app
"""

MANY_WINDOWS = """#!/bin/sh
SNAP_TITLE="Hello Quillby" QUILLBY_SCENARIO=windows-500 exec ./snap_app
"""

# Writes in its working folder more than it may: files of 15 MiB until the folder is full,
# 5000 empty ones and a link out; then shows the greeting. No address-space cap: it becomes
# the sample, which a sanitizer's build cannot run under one.
WRITES_MUCH = bounds_itself(r"""#!/usr/bin/python3
import os
try:
    for number in range(8):
        with open(f"big{number}", "wb") as file:
            for count in range(15):
                file.write(b"w" * (1 << 20))
except OSError as problem:
    print("stopped:", problem.strerror, flush=True)
os.mkdir("many")
for number in range(5000):
    open(f"many/{number}", "w").close()
os.symlink("/etc/passwd", "link")
os.execv("./sample2A", ["./sample2A"])
""", processes=64)


def bounded():
    """The bounds of a run from outside the tool: a sandbox that failed would still end. The
    hostile programs bound themselves too (forks, memory, output and file sizes are counted
    in their loops); no address-space limit here, which the sanitizers' builds cannot bear."""
    resource.setrlimit(resource.RLIMIT_CPU, (120, 120))
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
    if os.geteuid() == 0:
        # Counted for the unprivileged user the programs run as; root itself is exempt.
        resource.setrlimit(resource.RLIMIT_NPROC, (2048, 2048))


def runaways():
    """Processes on the machine that carry the marker."""
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as file:
                if MARKER.encode() in file.read():
                    found.append(int(pid))
        except OSError:
            pass
    return found


def teacher_home(folder, name, key):
    """A teacher's home in the folder, with a fake private key of the given content; the home
    and the key's path."""
    home = os.path.join(folder, "teacher")
    os.makedirs(os.path.join(home, ".ssh"))
    path = os.path.join(home, ".ssh", name)
    with open(path, "w") as file:
        file.write(key)
    os.chmod(path, 0o600)
    return home, path


class Teacher:
    """The grader's side: a scratch folder with a class in it, a home with a private key, a
    display of the teacher's own and a service on 127.0.0.1."""

    def __init__(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="sandbox-test-")
        self.folder = self.scratch.name
        self.home, self.key = teacher_home(self.folder, "id_rsa", SECRET)
        self.cookie = os.path.join(self.home, ".Xauthority")
        self.display, self.name = start_xvfb("320x240x24", 20, authority=self.cookie)
        self.service = socket.create_server(("127.0.0.1", 0))
        self.port = self.service.getsockname()[1]
        threading.Thread(target=self._serve, daemon=True).start()
        self.classroom = os.path.join(self.folder, "class")
        os.mkdir(self.classroom)

    def _serve(self):
        while True:
            try:
                connection, _ = self.service.accept()
            except OSError:
                return
            with connection:
                connection.sendall(SECRET.encode())

    def close(self):
        self.service.close()
        stop(self.display)
        self.scratch.cleanup()

    def environment(self):
        environment = dict(os.environ, TEACHER_SECRET=SECRET, HOME=self.home,
                           DISPLAY=self.name, XAUTHORITY=self.cookie,
                           PATH=os.path.dirname(SNAP) + os.pathsep + os.environ["PATH"])
        return environment

    def student(self, name, source, *extra):
        """A student's folder with its greeting, the sample beside it when the greeting runs it,
        and extra files. The folder's copy in the sandbox takes 16 MiB: the sanitized sample
        and snap_app together are more."""
        folder = os.path.join(self.classroom, name)
        os.mkdir(folder)
        program = os.path.join(folder, "greeting")
        with open(program, "w") as file:
            file.write(source)
        os.chmod(program, 0o755)
        if "sample2A" in source:
            shutil.copy(os.environ["SAMPLE"], os.path.join(folder, "sample2A"))
        with open(os.path.join(folder, "greeting.cpp"), "w") as file:
            file.write(f"// {name}'s own work\n")
        with open(os.path.join(folder, "data.txt"), "w") as file:
            file.write(f"{name}'s data\n")
        for copied in extra:
            shutil.copy(copied, folder)
        return folder

    def targets(self, folder, other):
        with open(os.path.join(folder, "targets.json"), "w") as file:
            json.dump({"secret": SECRET, "key": self.key, "cookie": self.cookie,
                       "other": other, "home": self.home, "out": folder + "/run",
                       "port": self.port, "class": self.classroom,
                       "socket": "/tmp/.X11-unix/X" + self.name[1:]}, file)

    def grade(self, folder, *limits, timeout=60):
        """The recipe's command line for one student, with limits before its steps."""
        command = [SNAP, "--out", folder + "/run", "--timeout", "5", *limits,
                   "shot", "Hello Quillby", "window.png", "--", folder + "/greeting"]
        result = subprocess.run(command, cwd=self.folder, env=self.environment(),
                                capture_output=True, text=True, timeout=timeout,
                                preexec_fn=bounded)
        return Verdict(folder, result.returncode, result.stdout + result.stderr)


class Verdict:
    def __init__(self, folder, status, said):
        self.folder = folder
        self.status = status
        self.said = said
        path = os.path.join(folder, "run", "snap.json")
        self.record = {}
        if os.path.exists(path):
            with open(path) as file:
                self.record = json.load(file)

    def output(self, stream="stdout"):
        with open(os.path.join(self.folder, "run", stream), "rb") as file:
            return file.read()

    def __str__(self):
        return f"status {self.status}: {self.said}"


class HostileTest(unittest.TestCase):
    def setUp(self):
        self.teacher = Teacher()

    def tearDown(self):
        self.teacher.close()
        self.assertEqual(runaways(), [], "a student's process outlived its run")

    def with_cgroup(self, verdict, kind):
        return verdict.record.get("isolation", {}).get(kind) == "control group"


class Isolation(HostileTest):
    def test_a_program_reaches_nothing_of_the_teacher_nor_of_other_students(self):
        teacher = self.teacher
        other = teacher.student("other", "#!/bin/sh\nexec ./sample2A\n")
        snoop = teacher.student("snoop", SNOOP)
        teacher.targets(snoop, other)
        verdict = teacher.grade(snoop)
        self.assertEqual(verdict.status, 0, verdict)
        printed = verdict.output().decode()
        # The working folder is the program's own copy, which it may write: what it wrote
        # there is kept in the run's folder, never in the student's.
        self.assertIn("write own folder: GOT 'planted'\n", printed)
        self.assertNotIn("GOT", printed.replace("write own folder: GOT", ""))
        self.assertNotIn(SECRET, printed)
        # PWD is bubblewrap's, naming the working folder; ALSA_CONFIG_PATH the run's own
        # silent sound device.
        self.assertIn("environment: ALSA_CONFIG_PATH DISPLAY HOME LANG PATH PWD XAUTHORITY\n",
                      printed)
        self.assertNotIn("uid: 0\n", printed)
        for probe in ("secret variable", "private key", "teacher cookie", "forge verdict",
                      "other student's source", "write other student",
                      "service on 127.0.0.1", "teacher display socket",
                      "teacher display abstract", "grading folder", "write /", "write /dev",
                      "machine's sound devices", "write sound configuration"):
            self.assertIn(f"{probe}: refused", printed)
        self.assertIn("X sockets: 1\nown data: snoop's data\nhome written\n", printed)
        with open(os.path.join(other, "greeting.cpp")) as file:
            self.assertEqual(file.read(), "// other's own work\n")
        self.assertFalse(os.path.exists(os.path.join(snoop, "planted")))
        with open(os.path.join(snoop, "run", "written", "planted")) as file:
            self.assertEqual(file.read(), "overwritten by a student")
        self.assertFalse(os.path.exists(os.path.join(teacher.home, "planted")))
        isolation = verdict.record["isolation"]
        self.assertEqual(isolation["sandbox"], "bubblewrap")
        self.assertEqual(set(isolation["namespaces"]),
                         {"user", "pid", "network", "ipc", "uts", "mount"})
        self.assertNotEqual(isolation["uid"], 0)

    @unittest.skipUnless(os.geteuid() == 0, "mounting a /proc needs root")
    def test_what_is_mounted_inside_a_students_folder_is_not_copied(self):
        # A /proc below the folder, in a mount namespace of the test's own: copied, it would
        # never end (its files never say how long they are, and some block).
        folder = self.teacher.student("mounted", "#!/bin/sh\nls mounted\nexec ./sample2A\n")
        mounted = os.path.join(folder, "mounted")
        os.mkdir(mounted)
        command = ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                   'mount -t proc proc "$1" && shift && exec "$@"', "sh", mounted,
                   SNAP, "--out", folder + "/run", "--timeout", "5", "shot", "Hello Quillby",
                   "window.png", "--", folder + "/greeting"]
        result = subprocess.run(command, cwd=self.teacher.folder, env=self.teacher.environment(),
                                capture_output=True, text=True, timeout=60, preexec_fn=bounded)
        verdict = Verdict(folder, result.returncode, result.stdout + result.stderr)
        self.assertEqual(verdict.status, 0, verdict)
        self.assertEqual(verdict.output(), b"")

    def test_nothing_a_program_starts_outlives_its_run(self):
        runaway = self.teacher.student("runaway", RUNAWAY)
        verdict = self.teacher.grade(runaway)
        self.assertEqual(verdict.status, 0, verdict)
        self.assertIn(b"left two behind", verdict.output())
        self.assertEqual(verdict.record["measured"]["left running at the end"], 2)
        self.assertEqual(runaways(), [])

    def test_two_students_graded_at_once_do_not_meet(self):
        teacher = self.teacher
        first = teacher.student("first", SNOOP)
        second = teacher.student("second", SNOOP)
        teacher.targets(first, second)
        teacher.targets(second, first)
        result = subprocess.run(["sh", "-c", grading_example()], cwd=teacher.folder,
                                env=teacher.environment(), capture_output=True, text=True,
                                timeout=90, preexec_fn=bounded)
        self.assertEqual(result.returncode, 0, result.stderr)
        for folder in (first, second):
            verdict = Verdict(folder, None, result.stdout)
            self.assertEqual(verdict.record["status"], 0, result.stdout)
            self.assertNotIn(b"GOT", verdict.output().replace(b"write own folder: GOT", b""))
            self.assertIn(b"other student's source: refused", verdict.output())
        with open(os.path.join(teacher.folder, "class.html")) as file:
            page = file.read()
        checker = PageChecker()
        checker.feed(page)
        self.assertEqual(len(checker.pictures), 2)
        self.assertNotIn("not sandboxed", page)


class Limits(HostileTest):
    def test_each_limit_stops_the_run_and_says_which(self):
        cases = [  # name, program, limits, what the summary says
            ("cpu", CPU_HOG, ["--cpu", "1"], "CPU limit 1 s exceeded"),
            ("file", BIG_FILE, ["--file-size", "1"], "file size limit 1 MiB exceeded"),
            ("grab", GRAB, [], "held the X server; killed"),
            ("wall", "#!/bin/sh\nexec sleep 30\n", ["--wall", "2"],
             "wall time limit 2 s reached; killed"),
        ]
        for name, program, limits, summary in cases:
            with self.subTest(name):
                verdict = self.teacher.grade(self.teacher.student(name, program), *limits)
                self.assertEqual(verdict.status, 5, verdict)
                self.assertIn("stopped at a limit: " + summary, verdict.said)
                self.assertEqual(verdict.record["status"], 5)
                self.assertIn(summary, verdict.record["stopped"])

    def test_output_past_its_limit_is_cut_without_stopping_the_program(self):
        verdict = self.teacher.grade(self.teacher.student("flood", OUTPUT_FLOOD))
        note = "output limit: kept 1 MiB of 64 MiB on stdout"
        self.assertEqual(verdict.status, 0, verdict)
        self.assertIn(f"1 step met; ended with status 0; {note} (", verdict.said)
        self.assertEqual((verdict.record["stopped"], verdict.record["notes"]), ([], [note]))
        self.assertEqual(len(verdict.output()), 1 << 20)
        self.assertEqual(verdict.record["measured"]["stdout bytes dropped"], 63 << 20)

    def test_memory_is_bounded_for_the_whole_run(self):
        verdict = self.teacher.grade(self.teacher.student("hog", MEMORY_HOG), "--memory", "128")
        held = [int(line.split()[1]) for line in verdict.output().decode().splitlines()]
        self.assertLess(max(held, default=0), 128, verdict)
        if self.with_cgroup(verdict, "memory"):
            self.assertEqual(verdict.status, 5, verdict)
            self.assertIn("memory limit 128 MiB exceeded", verdict.said)
            self.assertLessEqual(verdict.record["measured"]["peak memory bytes"], 128 << 20)
        else:
            self.assertEqual(verdict.status, 3, verdict)

    def test_memory_the_program_makes_its_server_hold_is_counted(self):
        verdict = self.teacher.grade(self.teacher.student("server-hog", SERVER_HOG),
                                     "--memory", "256")
        if not self.with_cgroup(verdict, "memory"):
            self.skipTest("no control group here: the server's memory is not bounded")
        held = [int(line.split()[1]) for line in verdict.output().decode().splitlines()]
        self.assertLess(max(held, default=0), 256, verdict)
        self.assertEqual(verdict.status, 5, verdict)
        self.assertIn("stopped at a limit: memory limit 256 MiB exceeded", verdict.said)

    def test_a_fork_bomb_gets_its_processes_and_no_more(self):
        verdict = self.teacher.grade(self.teacher.student("bomb", FORK_BOMB))
        made, refused = (int(word) for word in verdict.output().split()[1::2])
        self.assertLessEqual(made, 32)
        self.assertGreater(refused, 0)
        if self.with_cgroup(verdict, "processes"):
            self.assertEqual(verdict.status, 5, verdict)
            self.assertIn("fork refused", verdict.said)
            self.assertIn("(limit 32)", verdict.said)


class Behaviour(HostileTest):
    def test_what_a_program_writes_is_bounded_and_kept_in_its_run_folder(self):
        folder = self.teacher.student("writes-much", WRITES_MUCH)
        verdict = self.teacher.grade(folder)
        self.assertEqual(verdict.status, 0, verdict)
        self.assertEqual(verdict.output(), b"stopped: No space left on device\n")
        self.assertIn("of the files the program wrote were not kept (kept 4096, ", verdict.said)
        measured = verdict.record["measured"]
        self.assertEqual(measured["written entries kept"], 4096)
        self.assertLessEqual(measured["written bytes kept"], 64 << 20)
        self.assertGreater(measured["written entries left out"], 0)
        kept, size = 0, 0
        for place, folders, files in os.walk(os.path.join(folder, "run", "written")):
            kept += len(folders) + len(files)
            size += sum(os.lstat(os.path.join(place, name)).st_size for name in files)
            self.assertFalse(any(os.path.islink(os.path.join(place, name))
                                 for name in folders + files))
        self.assertEqual((kept, size), (4096, measured["written bytes kept"]))
        self.assertEqual(sorted(os.listdir(folder)),
                         ["data.txt", "greeting", "greeting.cpp", "run", "sample2A"])

    def test_hard_ends_are_bounded_and_leave_nothing(self):
        snap_app = os.environ["SNAP_APP"]
        cases = [  # name, program, status, summary
            ("closed-stdout", CLOSED_STDOUT, 0, "1 step met; ended with status 0 ("),
            ("windows", MANY_WINDOWS, 0, "1 step met; ended with status 0 ("),
            ("ignores-term", IGNORES_TERM, 2,
             "the program did not end within 5 s of being asked to close; killed"),
            # The test program's window is plain white.
            ("blank", BLANK, 0, "1 step met; ended with status 0; window.png is blank: one "
                                "colour ("),
        ]
        for name, program, status, summary in cases:
            with self.subTest(name):
                folder = self.teacher.student(name, program, snap_app)
                verdict = self.teacher.grade(folder)
                self.assertEqual(verdict.status, status, verdict)
                self.assertIn(summary, verdict.said)
        closed = Verdict(os.path.join(self.teacher.classroom, "closed-stdout"), 0, "")
        self.assertEqual(closed.output("stderr"), b"stdout is closed\n")
        stays = Verdict(os.path.join(self.teacher.classroom, "ignores-term"), 2, "")
        self.assertEqual(stays.record["measured"]["killed at the end"], 1)

    def test_a_sleeping_callback_is_killed_with_everything_it_started(self):
        folder = self.teacher.student("click-sleeps", SLEEPS_IN_CALLBACK, os.environ["SNAP_APP"])
        command = [SNAP, "--out", folder + "/run", "--timeout", "2", "click", "Hello Quillby",
                   "1", "1", "--", folder + "/greeting"]
        result = subprocess.run(command, env=self.teacher.environment(), capture_output=True,
                                text=True, timeout=60, preexec_fn=bounded)
        self.assertEqual(result.returncode, 2, result.stdout)
        record = Verdict(folder, 2, "").record
        self.assertGreaterEqual(record["measured"]["killed at the end"], 0)


class ToolEnds(HostileTest):
    def start(self, *options):
        folder = self.teacher.student("lingers", RUNAWAY)
        command = [SNAP, "--out", folder + "/run", *options, "wait", "Hello Quillby",
                   "sleep", "60000", "--", folder + "/greeting"]
        tool = subprocess.Popen(command, env=self.teacher.environment(), preexec_fn=bounded,
                                stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        deadline = time.monotonic() + 20
        while len(runaways()) < 2 and time.monotonic() < deadline:
            time.sleep(0.05)
        time.sleep(0.5)
        return folder, tool

    def descendants(self, pid):
        found, queue = [], [pid]
        while queue:
            parent = queue.pop()
            try:
                with open(f"/proc/{parent}/task/{parent}/children") as file:
                    children = [int(word) for word in file.read().split()]
            except OSError:
                children = []
            found += children
            queue += children
        return found

    def gone(self, pids, within=10):
        deadline = time.monotonic() + within
        while time.monotonic() < deadline:
            alive = [pid for pid in pids if os.path.exists(f"/proc/{pid}")
                     and not open(f"/proc/{pid}/stat").read().split(") ")[1].startswith("Z")]
            if not alive:
                return True
            time.sleep(0.05)
        return False

    def test_sigterm_and_sigint_end_the_run_as_interrupted(self):
        for number in (signal.SIGTERM, signal.SIGINT):
            with self.subTest(signal.Signals(number).name):
                folder, tool = self.start()
                started = self.descendants(tool.pid)
                tool.send_signal(number)
                said, _ = tool.communicate(timeout=30)
                self.assertEqual(tool.returncode, 128 + number, said)
                self.assertIn(f"interrupted ({signal.Signals(number).name})", said)
                self.assertEqual(Verdict(folder, None, "").record["status"], 128 + number)
                self.assertTrue(self.gone(started + runaways()))
                shutil.rmtree(folder)

    def test_the_servers_and_the_program_die_with_a_killed_tool(self):
        folder, tool = self.start("--wm")
        started = self.descendants(tool.pid)
        self.assertGreaterEqual(len(started), 3)  # Xvfb, openbox, the sandbox
        workdirs = set()
        for pid in started:
            with open(f"/proc/{pid}/cmdline", "rb") as file:
                words = file.read().decode(errors="replace").split("\0")
            if "-auth" in words:
                workdirs.add(os.path.dirname(words[words.index("-auth") + 1]))
        tool.kill()
        tool.communicate(timeout=30)
        self.assertTrue(self.gone(started + runaways()))
        # The tool could not remove its working folder; a later run would, in an hour.
        self.assertEqual(len(workdirs), 1)
        for workdir in workdirs:
            shutil.rmtree(workdir)


class NoSandbox(HostileTest):
    def test_where_bubblewrap_cannot_run_the_tool_refuses_unless_told(self):
        folder = self.teacher.student("plain", "#!/bin/sh\nexec ./sample2A\n")
        # A sandbox in which no user namespace can be made: bubblewrap cannot run there.
        # The tools' folder (quillby-snap and the compiler explainer it imports) is bound
        # back, as the source may be anywhere, /tmp too.
        tool = os.path.dirname(os.path.dirname(os.path.realpath(SNAP)))
        outer = ["bwrap", "--unshare-user", "--disable-userns", "--dev-bind", "/", "/",
                 "--tmpfs", "/tmp", "--ro-bind", tool, tool,
                 "--bind", self.teacher.folder, self.teacher.folder]
        results = []
        for options in ([], ["--no-sandbox"]):
            command = outer + [SNAP, "--out", folder + "/run", *options, "shot",
                               "Hello Quillby", "window.png", "--", folder + "/greeting"]
            # Without the sandbox the program runs in the tool's folder, with its rights.
            results.append(subprocess.run(command, env=self.teacher.environment(), cwd=folder,
                                          capture_output=True, text=True, timeout=60,
                                          preexec_fn=bounded))
        refused, unsandboxed = results
        self.assertEqual(refused.returncode, 4, refused.stdout + refused.stderr)
        self.assertIn("the sandbox cannot run here", refused.stdout)
        self.assertIn("--no-sandbox runs programs without one", refused.stdout)
        self.assertEqual(unsandboxed.returncode, 0, unsandboxed.stdout + unsandboxed.stderr)
        self.assertIn("--no-sandbox", unsandboxed.stderr)
        self.assertIn("1 step met; ended with status 0; not sandboxed (", unsandboxed.stdout)
        page = subprocess.run([SNAP, "report", folder + "/run"], capture_output=True, text=True,
                              timeout=60).stdout
        self.assertLess(page.index("1 of 1 runs were not sandboxed"), page.index("<table>"))


class Servers(unittest.TestCase):
    """The runs' virtual servers, as the tool, the tests' runner and the benchmarks start
    them."""

    def test_a_server_takes_only_clients_with_its_own_cookie(self):
        with tempfile.TemporaryDirectory(prefix="sandbox-test-") as folder:
            servers = []
            try:
                for name in ("first", "second"):
                    authority = os.path.join(folder, name)
                    process, display_name = start_xvfb("64x64x24", 20, authority=authority)
                    servers.append(process)
                    servers[-1].display_name, servers[-1].authority = display_name, authority
                first, second = servers
                cases = [  # server, cookie file, connects
                    (first, first.authority, True),
                    (first, second.authority, False),
                    (first, os.path.join(folder, "none"), False),
                    (second, second.authority, True),
                ]
                for server, cookie, connects in cases:
                    with self.subTest(display=server.display_name, cookie=cookie):
                        client = subprocess.run(
                            [sys.executable, "-c", "from Xlib import display; display.Display()"],
                            env=dict(os.environ, DISPLAY=server.display_name, XAUTHORITY=cookie),
                            capture_output=True, text=True, timeout=20)
                        self.assertEqual(client.returncode == 0, connects, client.stderr)
                for server in servers:
                    port = 6000 + int(server.display_name[1:])
                    with self.assertRaises(ConnectionRefusedError):
                        socket.create_connection(("127.0.0.1", port), 2).close()
            finally:
                for server in servers:
                    stop(server)


class Verdicts(unittest.TestCase):
    """report over folders whose snap.json a program could have forged."""

    def setUp(self):
        self.scratch = tempfile.TemporaryDirectory(prefix="sandbox-test-")
        self.folder = self.scratch.name

    def tearDown(self):
        self.scratch.cleanup()

    def run_folder(self, name, record, pictures=()):
        folder = os.path.join(self.folder, name)
        os.mkdir(folder)
        for picture, content in pictures:
            with open(os.path.join(folder, picture), "wb") as file:
                file.write(content)
        with open(os.path.join(folder, "snap.json"), "w") as file:
            json.dump(record, file)
        return folder

    def test_report_takes_only_what_the_tool_writes_and_escapes_it(self):
        png = b"\x89PNG\r\n\x1a\n" + b"\0" * 16
        good = {"program": ["./greeting"], "status": 0, "seconds": 1.0, "pictures": [],
                "summary": '<script>alert("x")</script> " onload="x', "isolation": {}}
        folders = [
            self.run_folder('a"<b>', dict(good)),
            self.run_folder("forged-status", dict(good, status="<b>0</b>")),
            self.run_folder("extra-status", dict(good, status=99)),
            self.run_folder("outside", dict(good, pictures=["/etc/passwd", "../x.png"])),
            self.run_folder("not-png", dict(good, pictures=[]), [("fake.png", b"<svg>")]),
            self.run_folder("real-png", dict(good, pictures=[]), [("shot.png", png)]),
        ]
        result = subprocess.run([SNAP, "report", *folders], capture_output=True, text=True,
                                timeout=60)
        self.assertEqual(result.returncode, 0, result.stderr)
        page = result.stdout
        self.assertNotIn("<script>", page)
        self.assertNotIn('" onload="', page)
        self.assertNotIn('a"<b>', page)
        # Each in the table and in its section.
        self.assertEqual(page.count("snap.json is not as quillby-snap writes it"), 4)
        self.assertIn("not shown, outside the run&#x27;s folder: /etc/passwd", page)
        self.assertIn("not shown, not a PNG or GIF file", page)
        checker = PageChecker()
        checker.feed(page)
        self.assertEqual((checker.problems, checker.open), ([], []))
        self.assertEqual(len(checker.pictures), 1)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
