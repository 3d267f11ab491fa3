#include "PrivateSessionBus.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

namespace corvane::test {

namespace {

// A session bus configuration that lists no service folders, so nothing is ever activated.
constexpr const char* kConfigurationWithoutActivation = R"(<!DOCTYPE busconfig PUBLIC
 "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <!-- The daemon needs one; the command line's address replaces it. -->
  <listen>unix:tmpdir=/tmp</listen>
  <keep_umask/>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

}  // namespace

PrivateSessionBus::~PrivateSessionBus()
{
    Stop();
}

std::string PrivateSessionBus::WriteConfiguration(const std::string& folder)
{
    const std::string path = folder + "/session.conf";
    std::ofstream(path) << kConfigurationWithoutActivation;
    return path;
}

bool PrivateSessionBus::Start(std::chrono::milliseconds timeout)
{
    char pattern[] = "/tmp/corvane-bus-XXXXXX";
    if (!mkdtemp(pattern)) {
        return false;
    }
    folder_ = pattern;
    if (!daemon_.start({"dbus-daemon", "--config-file=" + WriteConfiguration(folder_), "--nofork", "--nopidfile",
                        "--print-address=1", "--address=unix:path=" + folder_ + "/bus"})) {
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
