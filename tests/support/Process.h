// A toolkit application run by a test: its environment, its output, its exit.
#ifndef QUILLBY_TESTS_PROCESS_H
#define QUILLBY_TESTS_PROCESS_H

#include <map>
#include <string>
#include <vector>
#include <sys/types.h>

class ChildProcess {
public:
    // Starts the program with these variables added to the environment, and these of its
    // standard streams (0, 1, 2) closed, as a shell's 2>&- does.
    ChildProcess(const std::string& path, const std::map<std::string, std::string>& environment,
                 const std::vector<int>& closedStreams = {});
    // Kills the program if it is still running.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits until the standard output holds the text; false after the timeout or at exit.
    bool WaitForOutput(const std::string& text, int timeoutMs = 5000);
    // The same for the standard error stream.
    bool WaitForErrors(const std::string& text, int timeoutMs = 5000);
    // Waits for the program to end; false after the timeout.
    bool WaitForExit(int timeoutMs = 5000);
    bool Running();
    // The exit status, or -1 when the program was killed by a signal or has not ended.
    int ExitStatus() const { return Status; }
    // The signal that ended the program, or 0.
    int Signal() const { return EndSignal; }
    const std::string& Output() {
        Drain(0);
        return Stdout;
    }
    const std::string& Errors() {
        Drain(0);
        return Stderr;
    }
    void Kill();
    // Sends SIGINT, as Ctrl-C in a terminal does.
    void Interrupt();

private:
    // Reads what the pipes hold, waiting at most the given time for something to come.
    void Drain(int timeoutMs);
    bool WaitFor(const std::string& stream, const std::string& text, int timeoutMs);
    pid_t Pid;
    int OutFd;
    int ErrFd;
    bool Ended;
    int Status;
    int EndSignal = 0;
    std::string Stdout;
    std::string Stderr;
};

#endif
