#include "common/program/ProgramProcess.h"

#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace corvane::test {

bool ProgramProcess::Start(const std::vector<std::string>& argv, const std::string& outputFile) {
    const int fd = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    pid = ChildProcess::spawn(argv, -1, fd);
    ::close(fd);
    return pid > 0;
}

int ProgramProcess::Stop(int signal) {
    if (pid <= 0) return -1;
    ::kill(pid, signal);
    int status = 0;
    const bool ended =
        TestQt::RunEventsUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, std::chrono::seconds(30));
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    pid = -1;
    return ended ? ChildProcess::exit_code_of(status) : -1;
}

void ProgramProcess::Kill() {
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    pid = -1;
}

std::optional<int> ProgramProcess::WaitForExit(std::chrono::milliseconds timeout) {
    if (pid <= 0) return std::nullopt;
    int status = 0;
    if (!TestQt::RunEventsUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout)) {
        return std::nullopt;
    }
    pid = -1;
    return ChildProcess::exit_code_of(status);
}

bool ProgramProcess::Running() const {
    if (pid <= 0) return false;
    // Looks without collecting the status, which Stop and WaitForExit still want.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == 0;
}

std::string ProgramProcess::Ending() const {
    if (pid <= 0) return {};
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0) {
        return {};
    }
    if (info.si_code == CLD_EXITED) return "exit code " + std::to_string(info.si_status);
    return "killed by signal " + std::to_string(info.si_status) + (info.si_code == CLD_DUMPED ? " (core dumped)" : "");
}

}  // namespace corvane::test
