#include "Source/Platform/ServiceFactories.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace {

class SelfSharingService : public std::enable_shared_from_this<SelfSharingService> {
public:
    SelfSharingService() { ++alive; }
    ~SelfSharingService() { --alive; }
    void Init(int value, bool fail) {
        selfDuringInit = weak_from_this();
        initValue = value;
        if (fail) {
            throw std::runtime_error("init failed");
        }
    }
    static int alive;
    std::weak_ptr<SelfSharingService> selfDuringInit;
    int initValue = 0;
};
int SelfSharingService::alive = 0;

TEST(ServiceFactories, ObjectIsSharedBeforeItsInitRuns) {
    const auto service = Util::CreateAndInit<SelfSharingService>(7, false);
    EXPECT_EQ(service->initValue, 7);
    EXPECT_EQ(service->selfDuringInit.lock(), service);
}

TEST(ServiceFactories, AFailingInitDestroysTheObjectAndThrowsToTheCaller) {
    EXPECT_THROW(Util::CreateAndInit<SelfSharingService>(1, true), std::runtime_error);
    EXPECT_EQ(SelfSharingService::alive, 0);
}

TEST(ServiceFactories, CaptureMethodFollowsTheModeAndTheSession) {
    struct Case {
        const char* wayland;
        const char* display;
        unsigned mode;
        Util::ScreenCaptureMethodKind expected;
    };
    const char* savedWayland = std::getenv("WAYLAND_DISPLAY");
    const char* savedDisplay = std::getenv("DISPLAY");
    const std::string waylandBefore = savedWayland ? savedWayland : "";
    const std::string displayBefore = savedDisplay ? savedDisplay : "";
    unsetenv("XDG_SESSION_TYPE");
    const std::vector<Case> cases = {
        {"wayland-0", ":0", 0, Util::ScreenCaptureMethodKind::PipeWireStream},
        {"wayland-0", ":0", 2, Util::ScreenCaptureMethodKind::PipeWireStream},
        {"wayland-0", ":0", 1, Util::ScreenCaptureMethodKind::X11Grab},
        {nullptr, ":0", 0, Util::ScreenCaptureMethodKind::X11Grab},
        {nullptr, ":0", 1, Util::ScreenCaptureMethodKind::X11Grab},
    };
    for (const Case& test : cases) {
        test.wayland ? setenv("WAYLAND_DISPLAY", test.wayland, 1) : unsetenv("WAYLAND_DISPLAY");
        setenv("DISPLAY", test.display, 1);
        EXPECT_EQ(Util::ChooseScreenCaptureMethod(test.mode), test.expected)
            << (test.wayland ? "wayland" : "x11") << " mode " << test.mode;
    }
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("DISPLAY");
    EXPECT_EQ(Util::GetSessionType(), Util::SessionType::None);
    savedWayland ? setenv("WAYLAND_DISPLAY", waylandBefore.c_str(), 1) : unsetenv("WAYLAND_DISPLAY");
    savedDisplay ? setenv("DISPLAY", displayBefore.c_str(), 1) : unsetenv("DISPLAY");
}

}  // namespace
