"""The supervisor: a small Python program that runs inside the sandbox (or under the tool
without one), sets the per-process limits, starts the program and reports its end."""

# Runs with python3 -I -S -c: sets the limits, starts the program in a child, waits for it and
# writes to the status descriptor "started", then "exit N LEFT CPU" or "signal N LEFT CPU":
# LEFT the processes still running, which the namespace's end then kills, CPU the seconds the
# program and the processes it waited for used.
SUPERVISOR = r"""
import os, resource, sys
report = int(sys.argv[1])
cpu, address, processes, files = (int(word) for word in sys.argv[2:6])
command = sys.argv[8:]
os.set_inheritable(report, False)
# Closed by a successful exec; what comes through it is why the exec failed.
failed, failing = os.pipe()
pid = os.fork()
if pid == 0:
    os.close(failed)
    try:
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
while True:
    try:
        _, status = os.waitpid(pid, 0)
        break
    except InterruptedError:
        pass
def running(pid):
    try:
        with open("/proc/%s/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (OSError, IndexError):
        return False

# Where the machine's /proc stands in for a fresh one, only the processes of this PID
# namespace count, in that /proc's numbering; the supervisor and its parent are left out.
def space(pid):
    try:
        return os.readlink("/proc/%s/ns/pid" % pid)
    except OSError:
        return None

left = 0
if sys.argv[6] == "count":
    with open("/proc/self/stat") as stat:
        mine = {int(os.readlink("/proc/self")), int(stat.read().rsplit(")", 1)[1].split()[1])}
    own = None if os.getpid() in mine else space("self")
    left = sum(1 for name in os.listdir("/proc")
               if name.isdigit() and int(name) not in mine and running(name)
               and (own is None or space(name) == own))
usage = resource.getrusage(resource.RUSAGE_CHILDREN)
cpu = usage.ru_utime + usage.ru_stime
if os.WIFSIGNALED(status):
    os.write(report, ("signal %d %d %.3f\n" % (os.WTERMSIG(status), left, cpu)).encode())
else:
    os.write(report, ("exit %d %d %.3f\n" % (os.WEXITSTATUS(status), left, cpu)).encode())
"""
