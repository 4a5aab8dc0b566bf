#!/usr/bin/python3
"""Isolation levels under the kernel's own mechanisms: the platforms' restrictions made for
real (a seccomp filter as Docker's default profile has, a user namespace that may make no
more, a chroot, a masked /proc), the level each picks, and container mode's confinement
holding against hostile programs. Every fixture and program is bounded (time, CPU,
processes); the fixtures need root, as the platforms' graders have."""

import dataclasses
import json
import os
import resource
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.dirname(HERE))
import containment  # noqa: E402
from quillby_snap import isolation, landlock, quotas, sanitizers, seccomp  # noqa: E402
from quillby_snap.processes import die_with_parent  # noqa: E402
from quillby_snap.xserver import start_xvfb, stop  # noqa: E402
from sandbox_test import FORK_BOMB, MEMORY_HOG, CPU_HOG, RUNAWAY, bounded, bounds_itself  # noqa: E402

DRIVER = [sys.executable, os.path.join(HERE, "levels_driver.py")]
# The driver holds the teacher's secret in its environment, as the grader would.
ENVIRONMENT = dict(os.environ, PYTHONDONTWRITEBYTECODE="1", TEACHER_SECRET=containment.SECRET)
# Docker's default profile, as far as namespaces go: without CAP_SYS_ADMIN in its bounding
# set a container may not unshare, setns or clone with a namespace flag, and clone3 says
# "not implemented" so that the C library falls back to clone.
DOCKER_RULES = [*seccomp.refused("unshare", "setns"),
                seccomp.Rule("clone", argument=0, mask=seccomp.NAMESPACE_FLAGS),
                seccomp.Rule("clone3", seccomp.ENOSYS)]

# In a user namespace whose root may make no other: the parent writes the maps, the child
# sets user.max_user_namespaces to 0 there and runs the command. Usage: MAP COMMAND...
NAMESPACE_WITHOUT_MORE = r"""
import ctypes, os, sys
ready_read, ready = os.pipe()
go, go_write = os.pipe()
child = os.fork()
if child == 0:
    if ctypes.CDLL(None, use_errno=True).unshare(0x10000000) != 0:
        os._exit(90)
    os.write(ready, b"x")
    os.read(go, 1)
    with open("/proc/sys/user/max_user_namespaces", "w") as limit:
        limit.write("0")
    os.execv(sys.argv[2], sys.argv[2:])
os.read(ready_read, 1)
for kind in ("uid_map", "gid_map"):
    with open(f"/proc/{child}/{kind}", "w") as map_file:
        map_file.write(sys.argv[1])
os.write(go_write, b"x")
sys.exit(os.waitstatus_to_exitcode(os.waitpid(child, 0)[1]))
"""

# A root made of this machine's system folders, read-only, in a mount namespace of its own,
# entered with chroot: the kernel refuses new user namespaces to a chrooted process whatever
# the root holds. The tool's folders (a list with colons) are bound at their own paths.
# Usage: ROOT FOLDERS COMMAND...
CHROOT = r"""
set -eu
root=$1 tools=$2; shift 2
mount -t tmpfs -o mode=0755 root "$root"
for folder in /usr /etc; do
    mkdir "$root$folder" && mount --rbind "$folder" "$root$folder"
    mount -o remount,bind,ro "$root$folder"
done
for link in /bin /sbin /lib /lib64; do
    [ -L "$link" ] && ln -s "$(readlink "$link")" "$root$link"
done
mkdir -p "$root/proc" "$root/dev" "$root/tmp" "$root/run"
mount -t proc proc "$root/proc"
mount --rbind /dev "$root/dev"
mount -t tmpfs -o mode=1777 tmp "$root/tmp"
mount -t tmpfs run "$root/run"
# After the root's own /tmp and /run, so that a tool kept below either stays visible.
for tool in $(echo "$tools" | tr : ' '); do
    mkdir -p "$root$tool"
    mount --rbind "$tool" "$root$tool"
done
exec chroot "$root" "$@"
"""

# A /proc of its own covered as Docker covers a container's: files under /dev/null, folders
# under an empty read-only tmpfs, the kernel's tunables read-only; and, as in a container,
# no other /proc (one that a debootstrap left mounted on the machine would be fully visible,
# and the kernel would allow a fresh one for it). Usage: COMMAND...
MASKED_PROC = r"""
set -eu
awk '{ for (i = 7; i < NF; i++) if ($i == "-") { if ($(i + 1) == "proc" && $5 != "/proc")
    print $5; break } }' /proc/self/mountinfo | sort -r | while read -r other; do
    umount -l "$other"
done
mount -t proc proc /proc
for path in /proc/asound /proc/acpi /proc/kcore /proc/keys /proc/latency_stats \
        /proc/timer_list /proc/timer_stats /proc/sched_debug /proc/scsi; do
    if [ -d "$path" ]; then mount -t tmpfs -o ro tmpfs "$path"
    elif [ -e "$path" ]; then mount --bind /dev/null "$path"; fi
done
for path in /proc/bus /proc/fs /proc/irq /proc/sys /proc/sysrq-trigger; do
    [ -e "$path" ] && mount --bind "$path" "$path" && mount -o remount,bind,ro "$path"
done
exec "$@"
"""


def under_docker_seccomp(uid=None):
    def prepare():
        bounded()
        # As root, as Docker's runtime installs it: with CAP_SYS_ADMIN, no no_new_privs.
        seccomp.install(seccomp.for_this_machine(DOCKER_RULES))
        if uid is not None:
            os.setgroups([])
            os.setresgid(uid, uid, uid)
            os.setresuid(uid, uid, uid)
    return [], prepare, None


def in_namespace_without_more(uid_map):
    return [sys.executable, "-c", NAMESPACE_WITHOUT_MORE, uid_map], bounded, None


def in_chroot(*folders):
    # An empty folder for the root's mount point, which the namespace's end leaves empty.
    root = tempfile.mkdtemp(prefix="levels-chroot-")
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", CHROOT, "sh",
            root, ":".join(folders or (os.path.dirname(HERE),))], bounded, root


def with_masked_proc():
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c", MASKED_PROC,
            "sh"], bounded, None


def without_bubblewrap():
    # /usr/bin/bwrap covered by /dev/null, which nobody may run, in a mount namespace.
    return ["unshare", "--mount", "--propagation", "private", "sh", "-c",
            'mount --bind /dev/null /usr/bin/bwrap && exec "$@"', "sh"], bounded, None


def drive(fixture, *options):
    """The choice the driver makes inside the fixture, and the probe's lines if it ran."""
    prefix, prepare, leftover = fixture
    try:
        result = subprocess.run(prefix + DRIVER + list(options), env=ENVIRONMENT,
                                capture_output=True, text=True, timeout=90,
                                preexec_fn=prepare)
    finally:
        if leftover:
            os.rmdir(leftover)
    if result.returncode != 0 or not result.stdout:
        raise AssertionError(f"the driver failed ({result.returncode}): {result.stderr}")
    first, _, rest = result.stdout.partition("\n")
    return json.loads(first), rest


def assert_contained(test, probe):
    """The probe's lines, as container mode must leave them."""
    said = containment.lines(probe)
    for name in containment.REFUSED:
        test.assertTrue(said.get(name, "").startswith("refused"), f"{name}: {probe}")
    test.assertEqual(said["local socket pair"], "GOT 'made'")
    test.assertIn("NoNewPrivs: 1\nSeccomp: 2\n", probe)
    test.assertRegex(probe, r"uid: 6\d{4} gid: 6\d{4} groups: \[\]")
    test.assertRegex(probe, r"ended: 0 left 0\n")
    if landlock.version():
        test.assertTrue(said["read the teacher's file"].startswith("refused"), probe)


@unittest.skipUnless(os.geteuid() == 0, "the platforms' restrictions are made as root")
class Levels(unittest.TestCase):
    def test_each_restriction_picks_its_level_and_says_what_would_lift_it(self):
        cases = [  # fixture, level, words of the advice
            ("a seccomp filter as Docker's", under_docker_seccomp(), "container",
             "seccomp filter refuses new user namespaces"),
            ("no more user namespaces", in_namespace_without_more("0 0 65536"), "container",
             "user.max_user_namespaces is 0"),
            ("a chroot", in_chroot(), "container", "inside a chroot"),
            ("a masked /proc", with_masked_proc(), "shared-proc", "procMount: Unmasked"),
            ("no bubblewrap", without_bubblewrap(), "container", "apt-get install bubblewrap"),
        ]
        for name, fixture, level, advice in cases:
            with self.subTest(name):
                choice, probe = drive(fixture)
                self.assertEqual(choice["level"], level, choice)
                self.assertIn(advice, choice["advice"])
                self.assertIn("full", choice["refused"])
                if level == "container":
                    self.assertEqual(choice["landlock"], landlock.version())
                    assert_contained(self, probe)

    def test_where_nothing_can_isolate_the_choice_refuses_and_says_why(self):
        cases = [  # fixture, what container mode lacks, the advice
            ("Docker's filter, not root", under_docker_seccomp(isolation.NOBODY),
             "container mode needs root", "Or run the tool as root"),
            ("no more user namespaces, only root mapped", in_namespace_without_more("0 0 1"),
             "maps no uid from 60000 to 60001", "user.max_user_namespaces is 0"),
        ]
        for name, fixture, lacks, advice in cases:
            with self.subTest(name):
                choice, probe = drive(fixture)
                self.assertIsNone(choice["level"], choice)
                self.assertEqual(set(choice["refused"]), {"full", "shared-proc", "container"})
                self.assertIn(lacks, choice["refused"]["container"])
                self.assertIn(advice, choice["refusal"])
                self.assertEqual(probe, "")

    def test_no_isolation_only_when_asked_and_then_nothing_is_tried(self):
        choice, _ = drive(under_docker_seccomp(isolation.NOBODY), "--no-sandbox")
        self.assertEqual((choice["level"], choice["level number"]), ("none", 4))
        self.assertEqual(choice["refused"], {})

    def test_a_level_names_itself_in_a_stable_word_and_a_sentence(self):
        self.assertEqual([(level.number, level.name) for level in isolation.LEVELS],
                         [(1, "full"), (2, "shared-proc"), (3, "container"), (4, "none")])
        for level in isolation.LEVELS:
            self.assertRegex(level.sentence, r"^[a-z].*[a-z]$")

    def test_the_id_maps_must_hold_every_slot(self):
        cases = [  # uid_map, first, count, holds
            ("0 0 4294967295", 60000, 4000, True),
            ("0 0 1", 60000, 1, False),
            ("0 0 65536", 60000, 4000, True),
            ("0 0 1\n60000 100000 10", 60000, 10, True),
            ("0 0 1\n60000 100000 10", 60000, 11, False),
            ("60000 1 5\n60005 9 5", 60000, 10, True),
            ("", 60000, 1, False),
        ]
        for uid_map, first, count, holds in cases:
            with self.subTest(uid_map=uid_map, count=count):
                self.assertEqual(isolation.maps(uid_map, first, count), holds)


@unittest.skipUnless(os.geteuid() == 0, "container mode is for root")
class Containment(unittest.TestCase):
    def test_the_probe_is_refused_everything_it_must_not_have(self):
        holder = subprocess.Popen(["sleep", "60"], env={"TEACHER_SECRET": containment.SECRET})
        try:
            with tempfile.TemporaryDirectory(prefix="levels-teacher-") as scratch:
                outcome = containment.contained_run(containment.PROBE,
                                                    *containment.teacher_files(scratch))
        finally:
            holder.kill()
            holder.wait()
        self.assertEqual(outcome.code, 0, outcome.output)
        assert_contained(self, outcome.output + f"ended: 0 left {len(outcome.left)}\n")
        self.assertIn("write own home: ", outcome.output)

    def test_each_limit_holds_for_the_runs_user(self):
        cases = [  # program, options, check of (code, output)
            ("fork bomb", FORK_BOMB, {"processes": 16},
             lambda code, said: int(said.split()[1]) < 16 and int(said.split()[3]) > 0),
            ("memory hog", MEMORY_HOG, {"address_bytes": 128 << 20},
             lambda code, said: code != 0 and "holding 128 MiB" not in said),
            ("CPU hog", CPU_HOG, {"cpu_seconds": 1}, lambda code, said: code == -24),  # SIGXCPU
        ]
        for name, program, options, holds in cases:
            with self.subTest(name):
                outcome = containment.contained_run(program, **options)
                self.assertTrue(holds(outcome.code, outcome.output), outcome)
                self.assertTrue(outcome.ended)

    def test_what_a_run_leaves_running_is_ended_with_its_user(self):
        outcome = containment.contained_run(RUNAWAY, processes=64)
        self.assertIn("left two behind", outcome.output)
        self.assertEqual(len(outcome.left), 2, outcome)
        self.assertTrue(outcome.ended)
        self.assertEqual(isolation.confine.processes_of(outcome.uid), [])

    def test_a_quillby_program_shows_its_window_on_its_own_server(self):
        # The program's view: it starts the sample, lists the titles on its server, ends it.
        # No address-space limit, which a sanitizer's build of the sample cannot bear.
        shows = bounds_itself(r"""#!/usr/bin/python3
import subprocess, time
from Xlib import display
sample = subprocess.Popen(["./sample2A"])
screen = display.Display()
for attempt in range(100):
    titles = [w.get_wm_name() for w in screen.screen().root.query_tree().children]
    if "Hello Quillby" in titles or sample.poll() is not None:
        break
    time.sleep(0.05)
print("titles:", titles, "running:", sample.poll() is None, flush=True)
sample.kill()
""", processes=64)
        with tempfile.TemporaryDirectory(prefix="levels-server-") as folder:
            cookie = os.path.join(folder, "Xauthority")
            server, name = start_xvfb("640x480x24", 20, authority=cookie)
            try:
                os.chmod(cookie, 0o644)
                outcome = containment.contained_run(
                    shows, beside=(os.environ["SAMPLE"], cookie), address_bytes=0,
                    variables={"DISPLAY": name, "XAUTHORITY": "Xauthority"})
            finally:
                stop(server)
        self.assertIn("Hello Quillby", outcome.output)
        self.assertIn("running: True", outcome.output)

    def test_a_confined_program_dies_with_its_parent(self):
        ready_read, ready = os.pipe()
        with isolation.confine.claimed_slot() as slot:
            plan = isolation.confine.plan(slot, cpu_seconds=30, address_bytes=0, processes=8,
                                          file_bytes=1 << 20, readable=(), writable=())
            parent = os.fork()
            if parent == 0:  # the tool's stand-in, killed below
                try:
                    os.close(ready_read)
                    me = os.getpid()
                    sleeper = subprocess.Popen(["sleep", "60"],
                                               preexec_fn=isolation.confine.prepare(
                                                   plan, then=lambda: die_with_parent(me)))
                    os.write(ready, str(sleeper.pid).encode())
                    time.sleep(60)
                finally:
                    os._exit(0)
            os.close(ready)
            sleeper = int(os.read(ready_read, 20))
            os.close(ready_read)
            self.assertEqual(isolation.confine.processes_of(plan.uid), [sleeper])
            os.kill(parent, signal.SIGKILL)
            os.waitpid(parent, 0)
            deadline = time.monotonic() + 10
            while isolation.confine.processes_of(plan.uid) and time.monotonic() < deadline:
                time.sleep(0.05)
            left = isolation.confine.processes_of(plan.uid)
            isolation.confine.kill_user(plan.uid)
        self.assertEqual(left, [])

    def test_folders_closed_to_others_are_given_back_as_they_were(self):
        def mode(path):
            return stat.S_IMODE(os.lstat(path).st_mode)

        with tempfile.TemporaryDirectory(prefix="levels-folders-") as scratch:
            given = {"open": 0o755, "group": 0o775, "closed": 0o750, "changed": 0o777}
            folders = {name: os.path.join(scratch, name) for name in given}
            for name, path in folders.items():
                os.mkdir(path)
                os.chmod(path, given[name])
            link, plain = os.path.join(scratch, "link"), os.path.join(scratch, "plain")
            os.symlink(folders["open"], link)
            open(plain, "w").close()
            os.chmod(plain, 0o644)
            named = [link, folders["group"], folders["closed"], folders["changed"],
                     folders["changed"] + "/", plain]
            with self.assertRaises(RuntimeError):
                with isolation.confine.closed_to_others(named, (signal.SIGTERM,)) as closed:
                    self.assertEqual([c.path for c in closed],
                                     [folders[name] for name in ("open", "group", "changed")])
                    self.assertEqual({name: mode(path) for name, path in folders.items()},
                                     {"open": 0o750, "group": 0o770, "closed": 0o750,
                                      "changed": 0o770})
                    os.chmod(folders["changed"], 0o700)  # the teacher's own, kept
                    raise RuntimeError("the grade failed")
            self.assertEqual({name: mode(path) for name, path in folders.items()},
                             {"open": 0o755, "group": 0o775, "closed": 0o750, "changed": 0o700})
            self.assertEqual((mode(plain), os.path.islink(link)), (0o644, True))

    def test_runs_at_once_hold_slots_of_their_own(self):
        with isolation.confine.claimed_slot() as first, isolation.confine.claimed_slot() as second:
            self.assertNotEqual(first, second)
            self.assertNotEqual(isolation.confine.ids(first), isolation.confine.ids(second))
        with self.assertRaises(isolation.confine.ConfineError):
            isolation.confine.ids(isolation.confine.SLOTS)


MIB = 1 << 20
GRADESCOPE = quotas.Platform(768 * MIB, 0.5, None)
TABLE = quotas.Wanted(run_memory_bytes=512 * MIB, build_memory_bytes=2048 * MIB,
                      run_processes=32, build_processes=64, jobs=4)


class BoundedGroups:
    """Control groups below the test's own with a memory, a CPU and a process bound, on
    whichever version of control groups the machine has; join() in a child before exec."""

    def __init__(self, memory, cpus, processes):
        name = f"levels-test-{os.getpid()}"
        period = 100000
        with open("/proc/self/cgroup") as file:
            own = file.read()
        self.folders = []
        version2 = [line[3:] for line in own.splitlines() if line.startswith("0::")]
        if version2 and os.path.exists(os.path.join(quotas.CGROUPS, "cgroup.controllers")):
            bounds = {"": {"memory.max": memory, "cpu.max": f"{int(cpus * period)} {period}",
                           "pids.max": processes}}
            places = {"": os.path.join(quotas.CGROUPS + version2[0], name)}
        else:
            bounds = {"memory": {"memory.limit_in_bytes": memory},
                      "cpu": {"cpu.cfs_period_us": period,
                              "cpu.cfs_quota_us": int(cpus * period)},
                      "pids": {"pids.max": processes}}
            paths = dict(line.split(":", 2)[1:] for line in own.splitlines())
            places = {}
            for controller in bounds:
                path = next((p for names, p in paths.items()
                             if controller in names.split(",")), None)
                if path is None:
                    raise unittest.SkipTest(f"no {controller} control group here")
                places[controller] = os.path.join(quotas.CGROUPS, controller + path, name)
        try:
            for controller, folder in places.items():
                os.mkdir(folder)
                self.folders.append(folder)
                for file_name, value in bounds[controller].items():
                    with open(os.path.join(folder, file_name), "w") as file:
                        file.write(str(value))
        except OSError as problem:
            self.close()
            raise unittest.SkipTest(f"cannot make a bounded control group here: {problem}")

    def join(self):
        for folder in self.folders:
            with open(os.path.join(folder, "cgroup.procs"), "w") as file:
                file.write("0")

    def close(self):
        for folder in reversed(self.folders):
            os.rmdir(folder)


class Platform(unittest.TestCase):
    def test_the_bounds_of_the_tools_own_control_groups_are_read(self):
        groups = BoundedGroups(300 * MIB, 0.5, 50)
        try:
            result = subprocess.run(
                [sys.executable, "-c", "import json, quillby_snap.quotas as q; "
                 "print(json.dumps(q.read().__dict__))"], cwd=os.path.dirname(HERE),
                capture_output=True, text=True, timeout=60, preexec_fn=groups.join)
        finally:
            groups.close()
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(json.loads(result.stdout),
                         {"memory_bytes": 300 * MIB, "cpus": 0.5, "processes": 50})

    def test_the_control_groups_files_are_read_as_the_kernel_writes_them(self):
        cases = [  # reader, text, value
            (quotas.memory_value, "805306368\n", 805306368),
            (quotas.memory_value, "max\n", None),
            (quotas.memory_value, "9223372036854771712\n", None),  # version 1's "none"
            (quotas.memory_value, "", None),
            (quotas.memory_value, "-1", None),
            (quotas.cpu_value, "50000 100000\n", 0.5),
            (quotas.cpu_value, "150000 100000", 1.5),
            (quotas.cpu_value, "max 100000\n", None),
            (quotas.cpu_value, "50000 0", None),
            (quotas.cpu_value, "50000", None),
        ]
        for reader, text, value in cases:
            with self.subTest(reader=reader.__name__, text=text):
                self.assertEqual(reader(text), value)

    def test_limits_fit_the_platform_and_say_what_was_lowered(self):
        roomy = quotas.Platform(24 << 30, 15, None)
        cases = [  # platform, jobs asked; run and build memory (MiB), run and build
            #        processes, jobs, wall factor; words of the notes
            (roomy, 4, (512, 2048), (32, 64), 4, 1.0, []),
            (GRADESCOPE, 4, (512, 608), (32, 64), 1, 2.0,
             ["1 job at once, not 4: the platform has 0.5 CPUs",
              "build memory 2048 MiB lowered to 608 MiB: the platform's 768 MiB shared by 1 job"]),
            (quotas.Platform(2048 * MIB, 4, None), 4, (400, 400), (32, 64), 4, 1.0,
             ["run memory 512 MiB lowered to 400 MiB: the platform's 2048 MiB shared by 4 jobs",
              "build memory 2048 MiB lowered to 400 MiB"]),
            (quotas.Platform(1024 * MIB, 8, None), 8, (144, 144), (32, 64), 4, 1.0,
             ["4 jobs at once, not 8: a job's share of the platform's 1024 MiB would be too "
              "small", "run memory 512 MiB lowered to 144 MiB", "build memory"]),
            (quotas.Platform(None, 8, 100), 4, (512, 2048), (5, 5), 4, 1.0,
             ["run processes 32 lowered to 5: the platform's 100 processes shared by 4 jobs",
              "build processes 64 lowered to 5"]),
            (quotas.Platform(1024 * MIB, 2, 64), 4, (384, 384), (8, 8), 2, 1.0,
             ["2 jobs at once, not 4: the platform has 2 CPUs", "run memory", "build memory",
              "run processes", "build processes"]),
            (quotas.Platform(None, 8, 64), 4, (512, 2048), (8, 8), 2, 1.0,
             ["2 jobs at once, not 4: a job's share of the platform's 64 processes would be "
              "too small", "run processes 32 lowered to 8", "build processes 64 lowered to 8"]),
            (quotas.Platform(None, 1.5, None), 4, (512, 2048), (32, 64), 1, 1.0,
             ["1 job at once, not 4: the platform has 1.5 CPUs"]),
        ]
        for platform, asked, memory, processes, jobs, factor, notes in cases:
            with self.subTest(platform=platform, jobs=asked):
                fitted = quotas.fit(dataclasses.replace(TABLE, jobs=asked), platform)
                self.assertEqual((fitted.run_memory_bytes // MIB, fitted.build_memory_bytes // MIB),
                                 memory)
                self.assertEqual((fitted.run_processes, fitted.build_processes), processes)
                self.assertEqual((fitted.jobs, fitted.wall_factor), (jobs, factor))
                self.assertEqual(len(fitted.notes), len(notes), fitted.notes)
                for words, note in zip(notes, fitted.notes):
                    self.assertIn(words, note)

    def test_a_platform_too_small_for_one_build_is_refused_with_what_to_change(self):
        cases = [  # platform, the refusal's words
            (quotas.Platform(200 * MIB, 1, None), "200 MiB of memory leave 40 MiB"),
            (quotas.Platform(None, 1, 30), "30 processes leave 0 for a build or a run"),
        ]
        for platform, words in cases:
            with self.subTest(platform=platform):
                with self.assertRaises(quotas.Unfit) as refusal:
                    quotas.fit(TABLE, platform)
                self.assertIn(words, str(refusal.exception))


    def test_each_job_builds_while_it_runs_where_its_share_holds_both(self):
        cases = [  # platform, jobs asked, overlap, build MiB, the build note's words or None
            (quotas.Platform(None, 8, None), 4, True, 2048, None),
            (quotas.Platform(24099 * MIB, 15, None), 15, True, 994,
             "build memory 2048 MiB lowered to 994 MiB: the platform's 24099 MiB shared by 15 "
             "jobs, each building one student while it runs another"),
            # Gradescope's default container: one job, whose share holds a run alone.
            (quotas.Platform(768 * MIB, 0.5, None), 4, False, 608, "lowered to 608 MiB"),
            (quotas.Platform(4096 * MIB, 4, None), 4, False, 912, "lowered to 912 MiB"),
            (quotas.Platform(None, 8, 100), 4, False, 2048, None),
        ]
        for platform, asked, overlap, build, note in cases:
            with self.subTest(platform=platform, jobs=asked):
                wanted = dataclasses.replace(TABLE, jobs=asked)
                alone = quotas.fit(wanted, platform)
                fitted = quotas.overlapped(wanted, alone, platform)
                self.assertEqual((fitted.overlap, fitted.build_memory_bytes // MIB),
                                 (overlap, build))
                # The run keeps the limit it has without overlapping; so do the jobs.
                self.assertEqual((fitted.run_memory_bytes, fitted.run_processes, fitted.jobs),
                                 (alone.run_memory_bytes, alone.run_processes, alone.jobs))
                builds = [n for n in fitted.notes if n.startswith("build memory ")]
                self.assertEqual(len(builds), 0 if note is None else 1, fitted.notes)
                if note:
                    self.assertIn(note, builds[0])
                if overlap and platform.memory_bytes is not None:
                    share = (platform.memory_bytes - quotas.TOOL_BYTES) // fitted.jobs - \
                        quotas.JOB_BYTES
                    self.assertLessEqual(fitted.run_memory_bytes + fitted.build_memory_bytes,
                                         share)


class Sanitizers(unittest.TestCase):
    """Programs whose sanitizer reserves shadow memory at start, which an address-space
    limit refuses: the tool must call that its own failure, never the program's crash."""

    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.mkdtemp(prefix="levels-sanitizers-")
        source = os.path.join(cls.scratch, "hello.c")
        with open(source, "w") as file:
            file.write('#include <stdio.h>\nint main(void) { puts("hello"); return 0; }\n')
        cls.programs = {}
        for name, options in (("plain", []), ("address", ["-fsanitize=address"]),
                              ("address, linked in and stripped",
                               ["-fsanitize=address", "-static-libasan", "-s"]),
                              ("thread", ["-fsanitize=thread"]),
                              ("undefined", ["-fsanitize=undefined"])):
            program = os.path.join(cls.scratch, name.replace(" ", "-").replace(",", ""))
            built = subprocess.run(["cc", *options, source, "-o", program],
                                   capture_output=True, text=True, timeout=120)
            if built.returncode != 0:
                raise unittest.SkipTest(f"cc {' '.join(options)} fails here: {built.stderr}")
            cls.programs[name] = program

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch)

    def test_a_program_built_with_a_shadow_sanitizer_is_known_before_it_runs(self):
        script = os.path.join(self.scratch, "script")
        with open(script, "w") as file:
            file.write("#!/bin/sh\nexec ./address\n")
        truncated = os.path.join(self.scratch, "truncated")
        with open(self.programs["address"], "rb") as file, open(truncated, "wb") as cut:
            cut.write(file.read(200))
        cases = [  # program, runtime
            (self.programs["plain"], None),
            (self.programs["address"], "AddressSanitizer"),
            (self.programs["address, linked in and stripped"], "AddressSanitizer"),
            (self.programs["thread"], "ThreadSanitizer"),
            (self.programs["undefined"], None),
            (script, None),
            (truncated, None),
            ("/dev/zero", None),
            (os.path.join(self.scratch, "missing"), None),
        ]
        for program, runtime in cases:
            with self.subTest(os.path.basename(program)):
                self.assertEqual(sanitizers.shadow_runtime(program), runtime)

    def test_under_an_address_space_limit_the_refusal_is_the_tools_own(self):
        limit = 512 * MIB

        def limited():
            resource.setrlimit(resource.RLIMIT_AS, (limit, limit))
            resource.setrlimit(resource.RLIMIT_CORE, (0, 0))

        for name in ("address", "address, linked in and stripped", "thread"):
            with self.subTest(name):
                program = self.programs[name]
                ran = subprocess.run([program], capture_output=True, timeout=60,
                                     preexec_fn=limited)
                self.assertNotEqual(ran.returncode, 0)  # what a run reports as a crash
                runtime = sanitizers.shadow_runtime(program)
                self.assertEqual(sanitizers.refused_at_start(ran.stderr), runtime)
                why = sanitizers.conflict(program, limit)
                self.assertIn(f"built with {runtime}", why)
                self.assertIn("(RLIMIT_AS, 512 MiB)", why)
                self.assertIsNone(sanitizers.conflict(program, 0))
        self.assertIsNone(sanitizers.conflict(self.programs["plain"], limit))
        self.assertIsNone(sanitizers.refused_at_start(b"==1==ERROR: AddressSanitizer: "
                                                      b"heap-use-after-free on address"))

    @unittest.skipUnless(os.geteuid() == 0, "hiding the control groups takes a mount")
    def test_where_no_memory_control_group_can_be_made_the_run_would_be_refused(self):
        # As in a root entered without /sys: the control groups hidden under an empty tmpfs
        # in a mount namespace of the test's own, the run's memory bound is RLIMIT_AS.
        check = ("import sys; from quillby_snap import control_groups, sanitizers; "
                 "groups = control_groups.ControlGroups(512 << 20, 35); "
                 "print(groups.memory); "
                 "print(sanitizers.conflict(sys.argv[1], 0 if groups.memory else 512 << 20)); "
                 "groups.close()")
        cases = [  # program, refused
            (self.programs["address"], True),
            (self.programs["plain"], False),
        ]
        for program, refused in cases:
            with self.subTest(os.path.basename(program)):
                result = subprocess.run(
                    ["unshare", "--mount", "--propagation", "private", "sh", "-c",
                     'mount -t tmpfs none /sys/fs/cgroup && exec "$@"', "sh",
                     sys.executable, "-c", check, program],
                    cwd=os.path.dirname(HERE), capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, 0, result.stderr)
                memory, why = result.stdout.splitlines()
                self.assertEqual(memory, "None")
                self.assertEqual(why.startswith("the tool cannot bound this program's memory "
                                                "here: it is built with AddressSanitizer"),
                                 refused, why)


if __name__ == "__main__":
    unittest.main(argv=sys.argv, verbosity=2)
