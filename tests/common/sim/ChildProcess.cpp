#include "ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <thread>

namespace corvane::test {

namespace {

using Clock = std::chrono::steady_clock;

void close_fd(int& fd) {
    if (fd >= 0) {
        ::close(fd);
    }
    fd = -1;
}

std::chrono::milliseconds left_until(Clock::time_point deadline) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
}

}  // namespace

pid_t ChildProcess::spawn(const std::vector<std::string>& argv, int input_fd, int output_fd) {
    std::vector<char*> args;
    for (const auto& arg : argv) {
        args.push_back(const_cast<char*>(arg.c_str()));
    }
    args.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    if (input_fd >= 0) {
        posix_spawn_file_actions_adddup2(&files, input_fd, STDIN_FILENO);
    }
    if (output_fd >= 0) {
        posix_spawn_file_actions_adddup2(&files, output_fd, STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&files, output_fd, STDERR_FILENO);
    }
    // The test binary may ignore or block signals; the child starts with the defaults.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    // Spawned, not forked: a forked child's peak memory starts at the test process's own resident
    // size, which would then be measured as the child's.
    pid_t child = -1;
    if (::posix_spawnp(&child, args[0], &files, &attributes, args.data(), environ) != 0) {
        child = -1;
    }
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&files);
    return child;
}

int ChildProcess::exit_code_of(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

ChildProcess::~ChildProcess() {
    if (pid > 0) {
        stop(SIGKILL, std::chrono::seconds(5));
    }
    close_fd(stdin_fd);
    close_fd(stdout_fd);
}

bool ChildProcess::start(const std::vector<std::string>& argv) {
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) {
        return false;
    }
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return false;
    }
    pid = spawn(argv, in[0], out[1]);
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return false;
    }
    stdin_fd = in[1];
    stdout_fd = out[0];
    return true;
}

bool ChildProcess::write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(stdin_fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void ChildProcess::close_stdin() {
    close_fd(stdin_fd);
}

bool ChildProcess::read_some(std::chrono::milliseconds timeout) {
    if (stdout_fd < 0) {
        return false;
    }
    pollfd readable{stdout_fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(timeout.count()));
    if (ready < 0) {
        return errno == EINTR;
    }
    if (ready == 0) {
        return true;
    }
    char buffer[4096];
    const ssize_t n = ::read(stdout_fd, buffer, sizeof buffer);
    if (n <= 0) {
        close_fd(stdout_fd);
        return false;
    }
    collected.append(buffer, static_cast<size_t>(n));
    return true;
}

bool ChildProcess::wait_for_output(const std::string& needle, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (collected.find(needle) == std::string::npos) {
        const auto left = left_until(deadline);
        if (left.count() <= 0 || !read_some(left)) {
            return collected.find(needle) != std::string::npos;
        }
    }
    return true;
}

// The kernel's own peak of a reaped child (wait4's ru_maxrss) is no use here: a spawned child
// shares this process's memory until it executes its program, and executing counts this
// process's peak into the child's. The peak of the program's own memory (VmHWM) is read while it
// runs instead.
void ChildProcess::sample_peak() {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            sampled_peak_kilobytes = std::max(sampled_peak_kilobytes, std::atol(line.c_str() + 6));
            return;
        }
    }
}

int ChildProcess::reap(std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (pid > 0) {
        sample_peak();
        int status = 0;
        rusage usage{};
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            pid = -1;
            // A child too short-lived to be sampled keeps the kernel's figure, an upper bound.
            peak_kilobytes = sampled_peak_kilobytes > 0 ? sampled_peak_kilobytes : usage.ru_maxrss;
            return exit_code_of(status);
        }
        if (Clock::now() >= deadline) {
            return -1;
        }
        // Keep draining output so that a chatty child never blocks on a full pipe.
        if (!read_some(std::chrono::milliseconds(10))) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    return -1;
}

int ChildProcess::finish(std::chrono::milliseconds timeout) {
    close_stdin();
    const auto deadline = Clock::now() + timeout;
    while (stdout_fd >= 0 && Clock::now() < deadline) {
        sample_peak();
        if (!read_some(std::min(left_until(deadline), std::chrono::milliseconds(10)))) {
            break;
        }
    }
    return reap(left_until(deadline));
}

int ChildProcess::stop(int signal, std::chrono::milliseconds timeout) {
    if (pid <= 0) {
        return -1;
    }
    ::kill(pid, signal);
    const int code = reap(timeout);
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        reap(std::chrono::seconds(5));
    }
    close_stdin();
    return code;
}

CommandResult ChildProcess::run(const std::vector<std::string>& argv, const std::string& input,
                                std::chrono::milliseconds timeout) {
    ChildProcess child;
    CommandResult result;
    if (!child.start(argv)) {
        return result;
    }
    if (!input.empty()) {
        child.write(input);
    }
    result.exit_code = child.finish(timeout);
    if (child.running()) {
        result.exit_code = child.stop(SIGKILL, std::chrono::seconds(5));
    }
    result.output = child.output();
    result.peak_rss_kilobytes = child.peak_rss_kilobytes();
    return result;
}

}  // namespace corvane::test
