"""The supervisor: a small Python program that runs inside the sandbox (or under the tool
without one), sets the per-process limits, starts the program, keeps what it wrote and
reports its end."""

from . import written

# Runs with python3 -I -S -c. In the sandbox it is the namespace's first process (PID 1): the
# kernel drops the signals that processes inside send it without its asking, and, made
# non-dumpable before the program exists, it cannot be traced, nor its descriptors or memory
# reached (/proc/1/fd, /proc/1/mem, pidfd_getfd, process_vm_readv), by the program, which runs
# as the same user: only CAP_SYS_PTRACE in bubblewrap's user namespace, where the supervisor's
# memory belongs, would override that, and the program has no capabilities there.
# Nothing else inside is the program's peer: bubblewrap's own init, which could be, is not
# started. The tool checks the report against the exit status the kernel gives it too.
#
# Arguments: REPORT KEPT KEEP CPU ADDRESS PROCESSES FILES COUNT FOLDER -- COMMAND...
# It writes to the descriptor REPORT "started" (or "cannot WHY"), then "exit N LEFT CPU FILES
# BYTES OUT" or "signal N LEFT CPU FILES BYTES OUT": LEFT the processes still running when the
# program ended, which it then kills, CPU the seconds used by the program and the processes
# reaped, FILES and BYTES what it kept of what the program wrote, OUT the entries it left out.
# FOLDER, unless "-", is the read-only copy of the program's folder, copied into the working
# folder (a bounded tmpfs) first; once the program and all it started are gone, the plain
# files the program made or changed there, up to KEEP bytes, go into the folder outside whose
# descriptor is KEPT. SIGUSR1 from the tool (the parent; outside the namespace, pid 0) ends the
# program at once, and the rest goes as above. It exits with the program's status, or 128 and
# the signal that ended it. The copies, in and out, are written.py's walk, whose text comes
# first.
SUPERVISOR = written.program(r"""
import ctypes, os, resource, signal, sys
ctypes.CDLL(None).prctl(4, 0, 0, 0, 0)
report, kept, keep_bytes = (int(word) for word in sys.argv[1:4])
cpu, address, processes, files = (int(word) for word in sys.argv[4:8])
count, folder, command = sys.argv[8] == "count", sys.argv[9], sys.argv[11:]
for descriptor in (report, kept):
    if descriptor >= 0:
        os.set_inheritable(descriptor, False)
waited = {signal.SIGCHLD, signal.SIGUSR1}
signal.pthread_sigmask(signal.SIG_BLOCK, waited)
ours = set()  # what was copied in, which is not kept
if folder != "-":
    source, working = os.open(folder, DIRECTORY), os.open(".", DIRECTORY)
    copy(source, working, False, Room(1 << 30, 1 << 62, ours))
# Closed by a successful exec; what comes through it is why the exec failed.
failed, failing = os.pipe()
pid = os.fork()
if pid == 0:
    os.close(failed)
    try:
        signal.pthread_sigmask(signal.SIG_SETMASK, [])
        resource.setrlimit(resource.RLIMIT_CPU, (cpu, cpu + 1))
        resource.setrlimit(resource.RLIMIT_FSIZE, (files, files))
        resource.setrlimit(resource.RLIMIT_CORE, (0, 0))
        if address:
            resource.setrlimit(resource.RLIMIT_AS, (address, address))
        if processes:
            resource.setrlimit(resource.RLIMIT_NPROC, (processes, processes))
        try:
            with open("/proc/self/oom_score_adj", "w") as score:
                score.write("1000")
        except OSError:
            pass
        os.execv(command[0], command)
    except BaseException as problem:
        os.write(failing, str(getattr(problem, "strerror", None) or problem).encode())
    os._exit(127)
os.close(failing)
why = os.read(failed, 1000)
os.write(report, b"cannot " + why + b"\n" if why else b"started\n")

def reap(block):
    # The program's wait status once it is reaped, else None; orphans are reaped too.
    found = None
    while True:
        try:
            reaped, ended = os.waitpid(-1, 0 if block else os.WNOHANG)
        except ChildProcessError:
            return found
        if reaped == 0:
            return found
        if reaped == pid:
            found = ended

status = None
while status is None:
    info = signal.sigwaitinfo(waited)
    if info.si_signo == signal.SIGCHLD:
        status = reap(False)
    elif info.si_code == 0 and info.si_pid == os.getppid():
        break  # the tool's own kill() (SI_USER): no process inside can send that

def running(pid):
    try:
        with open("/proc/%s/stat" % pid) as stat_file:
            return stat_file.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False

# Where the machine's /proc stands in for a fresh one, only the processes of this PID
# namespace count, in that /proc's numbering.
def space(pid):
    try:
        return os.readlink("/proc/%s/ns/pid" % pid)
    except OSError:
        return None

left = 0
if count:
    me = int(os.readlink("/proc/self"))
    own = None if me == os.getpid() else space("self")
    left = sum(1 for name in os.listdir("/proc") if name.isdigit()
               and int(name) not in (1, os.getpid(), pid, me) and running(name)
               and (own is None or space(name) == own))
if os.getpid() == 1:
    try:
        os.kill(-1, signal.SIGKILL)
    except OSError:
        pass
    reaped = reap(True)
    status = status if reaped is None else reaped
counts = keep(working, kept, keep_bytes, ours) if kept >= 0 and folder != "-" else (0, 0, 0)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
end = "%d %.3f %d %d %d" % (left, usage.ru_utime + usage.ru_stime, *counts)
if status is None or os.WIFSIGNALED(status):
    number = signal.SIGKILL if status is None else os.WTERMSIG(status)
    os.write(report, ("signal %d %s\n" % (number, end)).encode())
    os._exit(128 + number)
os.write(report, ("exit %d %s\n" % (os.WEXITSTATUS(status), end)).encode())
os._exit(os.WEXITSTATUS(status))
""")
