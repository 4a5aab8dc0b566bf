"""The supervisor: a small Python program that runs inside the sandbox (or under the tool
without one), sets the per-process limits, starts the program, keeps what it wrote and
reports its end."""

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
# the signal that ended it.
SUPERVISOR = r"""
import ctypes, os, resource, signal, stat, sys
ctypes.CDLL(None).prctl(4, 0, 0, 0, 0)
report, kept, keep = (int(word) for word in sys.argv[1:4])
cpu, address, processes, files = (int(word) for word in sys.argv[4:8])
count, folder, command = sys.argv[8] == "count", sys.argv[9], sys.argv[11:]
for descriptor in (report, kept):
    if descriptor >= 0:
        os.set_inheritable(descriptor, False)
waited = {signal.SIGCHLD, signal.SIGUSR1}
signal.pthread_sigmask(signal.SIG_BLOCK, waited)
ENTRIES, DEPTH = 4096, 32
DIRECTORY = os.O_RDONLY | os.O_DIRECTORY | os.O_NOFOLLOW
ours = set()  # (inode, size, modification time) of each file copied in

def copy(source, target, out, room, depth=0):
    # Folders and plain files below the folder source into target, both descriptors: for the
    # copy in (out False) links too, for the copy out only files the program made or changed,
    # and no folder left empty; within room: [entries, bytes, entries left out].
    # In the order of their names, of as many as may be kept: a folder of a million empty
    # files costs no more than their count.
    listed = []
    with os.scandir(source) as entries:
        for entry in entries:
            if len(listed) < ENTRIES:
                listed.append(entry.name)
            else:
                room[2] += 1
    for name in sorted(listed):
        try:
            copy_entry(name, os.stat(name, dir_fd=source, follow_symlinks=False), source,
                       target, out, room, depth)
        except OSError:
            room[2] += 1

def copy_entry(name, status, source, target, out, room, depth):
    mode = status.st_mode
    plain = stat.S_ISREG(mode) and not (out and (status.st_ino, status.st_size,
                                                 status.st_mtime_ns) in ours)
    if not (stat.S_ISDIR(mode) or plain or stat.S_ISLNK(mode) and not out):
        return
    if room[0] <= 0 or depth >= DEPTH or plain and status.st_size > room[1]:
        room[2] += 1
        return
    room[0] -= 1
    if stat.S_ISLNK(mode):
        os.symlink(os.readlink(name, dir_fd=source), name, dir_fd=target)
    elif stat.S_ISDIR(mode):
        os.mkdir(name, 0o755, dir_fd=target)
        before = room[0]
        inner = os.open(name, DIRECTORY, dir_fd=source)
        try:
            outer = os.open(name, DIRECTORY, dir_fd=target)
            try:
                copy(inner, outer, out, room, depth + 1)
            finally:
                os.close(outer)
        finally:
            os.close(inner)
        if out and room[0] == before:
            os.rmdir(name, dir_fd=target)
            room[0] += 1
    else:
        given = os.open(name, os.O_RDONLY | os.O_NOFOLLOW | os.O_NONBLOCK, dir_fd=source)
        try:
            made = os.open(name, os.O_WRONLY | os.O_CREAT | os.O_EXCL | os.O_NOFOLLOW,
                           0o755 if mode & 0o111 and not out else 0o644, dir_fd=target)
            try:
                while room[1] > 0:
                    chunk = os.read(given, min(room[1], 1 << 20))
                    if not chunk:
                        break
                    os.write(made, chunk)
                    room[1] -= len(chunk)
                copied = os.fstat(made)
                ours.add((copied.st_ino, copied.st_size, copied.st_mtime_ns))
            finally:
                os.close(made)
        finally:
            os.close(given)

if folder != "-":
    source, working = os.open(folder, DIRECTORY), os.open(".", DIRECTORY)
    copy(source, working, False, [1 << 30, 1 << 62, 0])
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
room = [ENTRIES, keep, 0]
if kept >= 0 and folder != "-":
    copy(working, kept, True, room)
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
end = "%d %.3f %d %d %d" % (left, usage.ru_utime + usage.ru_stime, ENTRIES - room[0],
                            max(0, keep) - room[1], room[2])
if status is None or os.WIFSIGNALED(status):
    number = signal.SIGKILL if status is None else os.WTERMSIG(status)
    os.write(report, ("signal %d %s\n" % (number, end)).encode())
    os._exit(128 + number)
os.write(report, ("exit %d %s\n" % (os.WEXITSTATUS(status), end)).encode())
os._exit(os.WEXITSTATUS(status))
"""
