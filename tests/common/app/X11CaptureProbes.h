#pragma once

#include "Source/Graphics/IBitmap.h"
#include "Source/ScreenCapture/X11CaptureMethod.h"

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace corvane::test {

// A frame of a started X11 capture method from a grab that began after this call, so it shows
// what the screen shows now; null when none came within the time.
inline std::shared_ptr<Graphics::IBitmap> FreshX11Frame(ScreenCapture::X11CaptureMethod& method, int& error,
                                                        Util::TRect<int> zone, bool downsize,
                                                        std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    method.Capture(error, zone, downsize);  // the request of the grabs from now on
    // The grab running now may have begun before the request: the one after it began after.
    const auto from = method.FramesGrabbed();
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (method.FramesGrabbed() < from + 2 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return method.Capture(error, zone, downsize);
}

// How many threads of the process (this one when `pid` is 0) carry the name (as the system keeps
// it: the first 15 bytes, "MultiScreenCapt" for the multi-display capturer's thread).
inline int ThreadsNamed(const std::string& name, pid_t pid = 0)
{
    int count = 0;
    std::error_code error;
    const std::string tasks = pid == 0 ? std::string("/proc/self/task") : "/proc/" + std::to_string(pid) + "/task";
    for (const auto& entry : std::filesystem::directory_iterator(tasks, error)) {
        std::ifstream comm(entry.path() / "comm");
        std::string text;
        std::getline(comm, text);
        count += text == name ? 1 : 0;
    }
    return count;
}

// The count of threads named `name` once it is `expected` (a thread names itself when it starts,
// and a joined thread leaves the process list a moment later), or after two seconds.
inline int ThreadsNamedSettled(const std::string& name, int expected, pid_t pid = 0)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int count = ThreadsNamed(name, pid);
    while (count != expected && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        count = ThreadsNamed(name, pid);
    }
    return count;
}

}  // namespace corvane::test
