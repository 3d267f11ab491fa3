#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace corvane::test {

struct CommandResult {
    int exit_code = -1;
    std::string output;
    long peak_rss_kilobytes = -1;  // the child's peak resident memory; -1 when it was not reaped
};

// A child process with pipes on its stdin and stdout (stderr goes to stdout), read by the caller.
// Used to run the bridge simulator and tools such as curl and openssl.
class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();

    bool start(const std::vector<std::string>& argv);
    bool write(const std::string& bytes);
    void close_stdin();

    // Reads until `needle` shows up in the output (true) or the time-out passes / output ends.
    bool wait_for_output(const std::string& needle, std::chrono::milliseconds timeout);
    // Reads everything up to the end of the output, then reaps the process; returns the exit code
    // (128 + signal when killed, -1 on time-out).
    int finish(std::chrono::milliseconds timeout);
    // Sends a signal and reaps the process; returns the exit code as `finish` does.
    int stop(int signal, std::chrono::milliseconds timeout);

    const std::string& output() const { return collected; }
    // The peak resident memory of the reaped process (of the largest program it executed in its
    // place), sampled every 10 ms while it ran, in kilobytes; -1 before it was reaped.
    long peak_rss_kilobytes() const { return peak_kilobytes; }
    bool running() const { return pid > 0; }

    // Runs a command to its end with `input` on its stdin.
    static CommandResult run(const std::vector<std::string>& argv, const std::string& input = "",
                             std::chrono::milliseconds timeout = std::chrono::seconds(20));

    // Starts `argv` with `input_fd` as its stdin and `output_fd` as its stdout and stderr (-1 keeps
    // the test's own), with the default signal dispositions; returns its pid, -1 on failure.
    static pid_t spawn(const std::vector<std::string>& argv, int input_fd, int output_fd);
    // The exit code of a wait status: 128 + signal when killed.
    static int exit_code_of(int status);

private:
    // Reads what is there within `timeout`; false when the output has ended.
    bool read_some(std::chrono::milliseconds timeout);
    int reap(std::chrono::milliseconds timeout);
    void sample_peak();

    pid_t pid = -1;
    int stdin_fd = -1;
    int stdout_fd = -1;
    std::string collected;
    long peak_kilobytes = -1;
    long sampled_peak_kilobytes = -1;
};

}  // namespace corvane::test
