#include "PrivateSessionBus.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>

namespace corvane::test {

PrivateSessionBus::~PrivateSessionBus()
{
    Stop();
}

bool PrivateSessionBus::Start(std::chrono::milliseconds timeout)
{
    char pattern[] = "/tmp/corvane-bus-XXXXXX";
    if (!mkdtemp(pattern)) {
        return false;
    }
    folder_ = pattern;
    if (!daemon_.start({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                        "--address=unix:path=" + folder_ + "/bus"})) {
        return false;
    }
    if (!daemon_.wait_for_output("\n", timeout)) {
        return false;
    }
    const std::string& printed = daemon_.output();
    const auto start = printed.find("unix:");
    if (start == std::string::npos) {
        return false;
    }
    address_ = printed.substr(start, printed.find('\n', start) - start);
    return true;
}

void PrivateSessionBus::Stop()
{
    if (daemon_.running()) {
        daemon_.stop(SIGTERM, std::chrono::seconds(5));
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
        folder_.clear();
    }
}

}  // namespace corvane::test
