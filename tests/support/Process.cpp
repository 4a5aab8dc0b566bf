// Runs a program with its standard streams on pipes, and reads them without blocking.
#include "Process.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

#include "XClient.h"

ChildProcess::ChildProcess(const std::string& path,
                           const std::map<std::string, std::string>& environment,
                           const std::vector<int>& closedStreams)
    : Pid(-1), OutFd(-1), ErrFd(-1), Ended(false), Status(-1) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) {
        std::abort();
    }
    Pid = fork();
    if (Pid == 0) {
        // The pipes replace the standard streams first; then the original descriptors are closed,
        // so that the program does not inherit extra ends.
        dup2(out[1], 1);
        dup2(err[1], 2);
        close(out[0]);
        close(out[1]);
        close(err[0]);
        close(err[1]);
        // This runs after the fork, so the test's own environment stays as it was.
        for (const auto& [name, value] : environment) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        // Closing comes after dup2, which would otherwise open streams 1 and 2 again.
        for (int stream : closedStreams) {
            close(stream);
        }
        execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffered output copied
        // from the test program; the test sees status 127.
        _exit(127);
    }
    // The parent must drop its write ends, or the pipes would never report end of file.
    close(out[1]);
    close(err[1]);
    OutFd = out[0];
    ErrFd = err[0];
    // Without this, the read loop in Drain would hang once a pipe was empty.
    fcntl(OutFd, F_SETFL, O_NONBLOCK);
    fcntl(ErrFd, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
    Kill();
    close(OutFd);
    close(ErrFd);
}

void ChildProcess::Drain(int timeoutMs) {
    struct pollfd fds[2] = {{OutFd, POLLIN, 0}, {ErrFd, POLLIN, 0}};
    if (poll(fds, 2, timeoutMs) <= 0) {
        return;
    }
    char buffer[4096];
    for (int i = 0; i < 2; ++i) {
        ssize_t count;
        while ((count = read(fds[i].fd, buffer, sizeof buffer)) > 0) {
            (i == 0 ? Stdout : Stderr).append(buffer, static_cast<size_t>(count));
        }
    }
}

// A child can be reaped only once, so the result is kept in Ended and the process is not waited
// for again.
bool ChildProcess::Running() {
    if (Ended) {
        return false;
    }
    int status = 0;
    if (waitpid(Pid, &status, WNOHANG) == Pid) {
        Ended = true;
        Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        EndSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        return false;
    }
    return true;
}

bool ChildProcess::WaitForOutput(const std::string& text, int timeoutMs) {
    return WaitFor(Stdout, text, timeoutMs);
}

bool ChildProcess::WaitForErrors(const std::string& text, int timeoutMs) {
    return WaitFor(Stderr, text, timeoutMs);
}

// stream refers to Stdout or Stderr itself, so each Drain extends the text being searched.
bool ChildProcess::WaitFor(const std::string& stream, const std::string& text, int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    for (;;) {
        Drain(0);
        if (stream.find(text) != std::string::npos) {
            return true;
        }
        const int64_t left = deadline - NowMs();
        if (left <= 0 || !Running()) {
            // The program may have written its last output after the previous read, so look once
            // more before giving up.
            Drain(0);
            return stream.find(text) != std::string::npos;
        }
        // Short waits let the loop notice an exit promptly.
        Drain(static_cast<int>(std::min<int64_t>(left, 20)));
    }
}

void ChildProcess::Interrupt() {
    if (Running()) {
        kill(Pid, SIGINT);
    }
}

bool ChildProcess::WaitForExit(int timeoutMs) {
    const int64_t deadline = NowMs() + timeoutMs;
    while (Running()) {
        if (NowMs() >= deadline) {
            return false;
        }
        // Reading while waiting keeps the program from blocking on a full pipe.
        Drain(10);
    }
    Drain(0);
    return true;
}

void ChildProcess::Kill() {
    if (Running()) {
        kill(Pid, SIGKILL);
        int status = 0;
        // Waits without a time limit, so no zombie is left behind.
        waitpid(Pid, &status, 0);
        Ended = true;
        Status = -1;
    }
    Drain(0);
}
