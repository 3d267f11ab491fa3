#include "ProcessStats.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace corvane::test {

namespace {

// utime + stime of a /proc stat file, in milliseconds; -1 when it cannot be read.
double StatCpuMs(const std::string& path) {
    std::ifstream file(path);
    std::string text;
    if (!std::getline(file, text)) {
        return -1.0;
    }
    // The name in parentheses may hold spaces: the fields count from the last ')'.
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return -1.0;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0;
    unsigned long long stime = 0;
    // Fields 3..13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i) {
        fields >> field;
    }
    fields >> utime >> stime;
    return static_cast<double>(utime + stime) * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace

double ProcessCpuMs(pid_t pid) {
    return StatCpuMs("/proc/" + std::to_string(pid) + "/stat");
}

std::map<pid_t, ThreadCounters> ReadThreads(pid_t pid) {
    std::map<pid_t, ThreadCounters> threads;
    std::error_code error;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string task = entry.path().string();
        ThreadCounters counters;
        std::ifstream(task + "/comm") >> counters.name;
        counters.cpuMs = StatCpuMs(task + "/stat");
        unsigned long long runNs = 0;
        unsigned long long waitNs = 0;
        std::ifstream(task + "/schedstat") >> runNs >> waitNs >> counters.slices;
        counters.runMs = static_cast<double>(runNs) / 1e6;
        counters.runQueueMs = static_cast<double>(waitNs) / 1e6;
        threads[static_cast<pid_t>(std::stoi(entry.path().filename().string()))] = counters;
    }
    return threads;
}

std::string LoadAverages() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace corvane::test
