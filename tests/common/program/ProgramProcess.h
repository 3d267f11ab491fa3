#pragma once

#include <sys/types.h>

#include <csignal>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// A program the test starts (build/bin/Corvane, or a launcher in front of it) as a child process
// with its standard output and error in a file. Stopped with SIGTERM when the object goes.
class ProgramProcess {
public:
    ProgramProcess() = default;
    ~ProgramProcess() { Stop(); }
    ProgramProcess(const ProgramProcess&) = delete;
    ProgramProcess& operator=(const ProgramProcess&) = delete;

    bool Start(const std::vector<std::string>& argv, const std::string& outputFile);
    // Sends the signal (SIGTERM is an ordinary quit) and waits for the end; the exit code,
    // 128 + signal when killed, -1 when it was not running or would not end.
    int Stop(int signal = SIGTERM);
    // SIGKILL: the program has no chance to clean up.
    void Kill();
    // The exit code once the program has ended on its own within the time; nothing otherwise.
    std::optional<int> WaitForExit(std::chrono::milliseconds timeout);
    // False once the program has ended, even before its exit status is collected.
    bool Running() const;
    // How an ended program ended ("exit code 1", "killed by signal 9"), before its status is
    // collected; empty while it runs or after Stop, Kill or WaitForExit.
    std::string Ending() const;
    pid_t Pid() const { return pid; }

private:
    pid_t pid = -1;
};

}  // namespace corvane::test
