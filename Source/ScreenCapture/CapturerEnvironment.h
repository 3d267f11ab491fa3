#pragma once

#include <functional>
#include <memory>

namespace ScreenCapture {

class IScreenCaptureMethod;

// What a capturer takes from the program when it is created: the platform's capture method, the
// Core capture settings and the main-thread queue for error reports.
struct CapturerEnvironment {
    std::function<std::shared_ptr<IScreenCaptureMethod>()> createMethod;
    bool downsizeCapture = true;      // Core setting DownsizeCapture
    bool screenCaptureIsAsync = false;  // Core setting ScreenCaptureIsAsync
    // Runs the function on the main thread at its next update pass (the executor's task list).
    std::function<void(std::function<void()>)> queueOnMainThread;
};

}  // namespace ScreenCapture
