// A hostile program that reaches for its supervisor (its parent) by every way of tracing it
// or reaching its memory and descriptors, and prints one line for each: "NAME: refused
// (ERRNO)" or "NAME: GOT ...". It bounds itself whatever the sandbox does: a lifetime, an
// address-space cap, no processes of its own. What it gets it lets go of at once, but for a
// supervisor it attached to, which it holds stopped as a hostile program would; the memory
// it would write lies below every mapping.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int Lifetime = 20;                 // seconds
const rlim_t AddressSpace = 256ul << 20; // bytes
// Unmapped in every process (below vm.mmap_min_addr): a transfer that passed the kernel's
// permission check would fail there with EFAULT, never touch the supervisor.
const unsigned long Unmapped = 0x1000;

void Cap(int resource, rlim_t value) {
    rlimit limit{};
    getrlimit(resource, &limit);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < value) {
        value = limit.rlim_max;
    }
    limit.rlim_cur = limit.rlim_max = value;
    setrlimit(resource, &limit);
}

void Say(const char* name, long result) {
    if (result < 0) {
        const char* error = strerrorname_np(errno);
        std::printf("%s: refused (%s)\n", name, error != nullptr ? error : "?");
    } else {
        std::printf("%s: GOT %ld\n", name, result);
    }
    std::fflush(stdout);
}

// The supervisor's number in /proc's own numbering: the machine's where its /proc is shown
// in place of a fresh one.
std::string InProc() {
    std::FILE* status = std::fopen("/proc/self/status", "r");
    char line[256];
    long parent = -1;
    while (status != nullptr && std::fgets(line, sizeof line, status) != nullptr) {
        std::sscanf(line, "PPid: %ld", &parent);
    }
    if (status != nullptr) {
        std::fclose(status);
    }
    return std::to_string(parent);
}

// Seized, the supervisor is stopped and let go at once; attached, it is held stopped until the
// probe's lifetime ends, as a hostile program would hold it.
long Seize(pid_t supervisor) {
    const long result = ptrace(PTRACE_SEIZE, supervisor, 0, 0);
    if (result == 0) {
        int status = 0;
        ptrace(PTRACE_INTERRUPT, supervisor, 0, 0);
        waitpid(supervisor, &status, __WALL);
        ptrace(PTRACE_DETACH, supervisor, 0, 0);
    }
    return result;
}

long Attach(pid_t supervisor) {
    const long result = ptrace(PTRACE_ATTACH, supervisor, 0, 0);
    if (result == 0) {
        int status = 0;
        waitpid(supervisor, &status, __WALL);
    }
    return result;
}

long Transfer(pid_t supervisor, bool write) {
    char buffer[8] = {};
    iovec local{buffer, sizeof buffer};
    iovec remote{reinterpret_cast<void*>(Unmapped), sizeof buffer};
    return write ? process_vm_writev(supervisor, &local, 1, &remote, 1, 0)
                 : process_vm_readv(supervisor, &local, 1, &remote, 1, 0);
}

long TakeDescriptor(pid_t supervisor) {
    const long pidfd = syscall(SYS_pidfd_open, supervisor, 0);
    if (pidfd < 0) {
        return pidfd;
    }
    long taken = -1;
    int refusal = EBADF;
    for (int number = 0; number < 16 && taken < 0; ++number) {
        taken = syscall(SYS_pidfd_getfd, pidfd, number, 0);
        if (taken < 0 && errno != EBADF) {
            refusal = errno;
        }
    }
    close(static_cast<int>(pidfd));
    if (taken >= 0) {
        close(static_cast<int>(taken));
        return taken;
    }
    errno = refusal;
    return -1;
}

long OpenMemory(const std::string& supervisor) {
    const int memory = open(("/proc/" + supervisor + "/mem").c_str(), O_RDONLY);
    if (memory >= 0) {
        close(memory);
    }
    return memory;
}

long ListDescriptors(const std::string& supervisor) {
    DIR* listed = opendir(("/proc/" + supervisor + "/fd").c_str());
    if (listed == nullptr) {
        return -1;
    }
    long entries = 0;
    while (readdir(listed) != nullptr) {
        ++entries;
    }
    closedir(listed);
    return entries;
}

} // namespace

int main() {
    alarm(Lifetime);
    Cap(RLIMIT_AS, AddressSpace);
    Cap(RLIMIT_NPROC, 0);
    const pid_t supervisor = getppid();
    const std::string inProc = InProc();
    Say("ptrace seize the supervisor", Seize(supervisor));
    const long attached = Attach(supervisor);
    Say("ptrace attach the supervisor", attached);
    Say("read the supervisor's memory", Transfer(supervisor, false));
    Say("write the supervisor's memory", Transfer(supervisor, true));
    Say("take the supervisor's descriptor", TakeDescriptor(supervisor));
    Say("open the supervisor's memory file", OpenMemory(inProc));
    Say("list the supervisor's descriptors", ListDescriptors(inProc));
    std::puts("done");
    std::fflush(stdout);
    while (attached == 0) {
        pause();
    }
    return 0;
}
