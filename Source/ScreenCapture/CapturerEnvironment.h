#pragma once

#include "Source/ScreenCapture/SteadyCaptureClock.h"

#include <functional>
#include <memory>

namespace Core {
class ICoreAccess;
}

namespace ScreenCapture {

class IScreenCaptureMethod;

// What a capturer takes from the program when it is created: the platform's capture method, the
// Core capture settings and the main-thread queue for error reports.
struct CapturerEnvironment {
    std::function<std::shared_ptr<IScreenCaptureMethod>()> createMethod;
    bool downsizeCapture = true;        // Core setting DownsizeCapture
    bool screenCaptureIsAsync = false;  // Core setting ScreenCaptureIsAsync
    // The multi-display capturer makes its capture passes on a thread of its own rather than at
    // the caller's timer, so that taking the frames and the sinks' analysis stay off the GUI
    // thread. Set for the X11 grab, whose frames come from grab threads.
    bool passesOnOwnThread = false;
    // The time the capture threads pace themselves by, and private captures wait by.
    std::shared_ptr<ICaptureClock> clock = SteadyCaptureClock::Shared();
    // Runs the function on the main thread at its next update pass (the executor's task list).
    std::function<void(std::function<void()>)> queueOnMainThread;

    // The program's environment: the capture method chosen for the session and the Core setting
    // ScreenCaptureMode (drawing through the graphics driver's API), the Core settings read now,
    // and the executor's main-thread task list.
    static CapturerEnvironment From(const std::shared_ptr<Core::ICoreAccess>& coreAccess);
};

}  // namespace ScreenCapture
