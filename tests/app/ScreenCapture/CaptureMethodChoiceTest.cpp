#include "PortalTestSupport.h"
#include "tests/common/qt/QtThreadHandOffs.h"

#include "Source/ScreenCapture/PipeWireCaptureMethod.h"
#include "Source/ScreenCapture/ScreenCaptureMethodFactory.h"
#include "Source/ScreenCapture/X11CaptureMethod.h"
#include "tests/common/dbus/FakeScreenCastPortal.h"
#include "tests/common/dbus/PrivateSessionBus.h"
#include "tests/common/pipewire/PipeWireTestServer.h"
#include "tests/common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace ScreenCapture;

namespace {

// Sets an environment variable for a scope (unset when `value` is null), then restores it.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : mName(name)
    {
        if (const char* old = std::getenv(name)) {
            had_ = true;
            old_ = old;
        }
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        if (had_) {
            setenv(mName.c_str(), old_.c_str(), 1);
        } else {
            unsetenv(mName.c_str());
        }
    }

private:
    std::string mName;
    bool had_ = false;
    std::string old_;
};

}  // namespace

// Wayland sessions get the portal's stream unless the Core setting asks for the grab (mode 1); X11
// sessions get the grab; a forced choice wins.
TEST(CaptureMethodChoice, FollowsTheSessionTheModeAndTheForcedChoice)
{
    struct Case {
        const char* sessionType;
        const char* waylandDisplay;
        int mode;
        CaptureMethodKind kind;
        bool pipewire;
    };
    const Case cases[] = {
        {"wayland", nullptr, 0, CaptureMethodKind::Session, true},
        {"wayland", nullptr, 1, CaptureMethodKind::Session, false},
        {"x11", nullptr, 0, CaptureMethodKind::Session, false},
        {nullptr, "wayland-0", 0, CaptureMethodKind::Session, true},
        {nullptr, nullptr, 0, CaptureMethodKind::Session, false},
        {"x11", nullptr, 0, CaptureMethodKind::PipeWire, true},
        {"wayland", nullptr, 0, CaptureMethodKind::X11, false},
    };
    for (const Case& c : cases) {
        ScopedEnvironment type("XDG_SESSION_TYPE", c.sessionType);
        ScopedEnvironment wayland("WAYLAND_DISPLAY", c.waylandDisplay);
        auto method = CreateScreenCaptureMethod(nullptr, c.mode, ":99", {}, c.kind);
        const bool isPipeWire = std::dynamic_pointer_cast<PipeWireCaptureMethod>(method) != nullptr;
        const bool isX11 = std::dynamic_pointer_cast<X11CaptureMethod>(method) != nullptr;
        EXPECT_EQ(isPipeWire, c.pipewire) << (c.sessionType ? c.sessionType : "-") << " mode " << c.mode;
        EXPECT_EQ(isX11, !c.pipewire);
    }
}

// The developer tool forced onto the portal: it asks the (fake) portal on the session bus, captures
// the monitor through PipeWire and reports complete frame sets of the downsized size.
TEST(CaptureMethodChoice, TheCaptureToolCapturesThroughThePortal)
{
    if (TestQt::kQtHandOffsInvisibleToSanitizer) {
        GTEST_SKIP() << TestQt::kQtHandOffsSkipReason;
    }
    TestQt::EnsureCoreApplication();
    corvane::test::PipeWireTestServer pipewire;
    ASSERT_TRUE(pipewire.Start()) << pipewire.ServerOutput();
    corvane::test::VideoProducerOptions options;
    options.width = 1920;
    options.height = 1080;
    options.colour = 0x3366CC;
    auto producer = pipewire.AddProducer(options);
    ASSERT_TRUE(producer);
    corvane::test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.Start()) << bus.Output();
    corvane::test::FakeScreenCastPortal portal;
    ASSERT_TRUE(portal.Start(bus.Address()));
    portal.SetRemoteSource([&] { return pipewire.ConnectFd(); });
    corvane::test::FakeScreenCastPortal::Behaviour behaviour;
    behaviour.streams = {{producer->NodeId(), 0, 0, 1920, 1080}};
    portal.SetBehaviour(behaviour);

    const auto result = corvane::test::ChildProcess::run(
        {"env", "-u", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS=" + bus.Address(), std::string(CORVANE_BINARY_DIR) + "/bin/corvane-capture",
         "--method", "pipewire", "--count", "3"});
    EXPECT_EQ(result.exit_code, 0) << result.output;
    EXPECT_NE(result.output.find("3 capture pass(es), 3 complete frame set(s)"), std::string::npos) << result.output;
    // The cast's buffers are read where they lie, at the cast's own size (the analysis samples them).
    EXPECT_NE(result.output.find("-> frame 1920x1080"), std::string::npos) << result.output;
    EXPECT_NE(result.output.find("trimean #3366CC"), std::string::npos) << result.output;
    EXPECT_EQ(portal.Recorded().sessionsCreated, 1);

    const auto refused = corvane::test::ChildProcess::run(
        {"env", "-u", "DISPLAY", "DBUS_SESSION_BUS_ADDRESS=" + bus.Address(), std::string(CORVANE_BINARY_DIR) + "/bin/corvane-capture",
         "--method", "nonsense"});
    EXPECT_EQ(refused.exit_code, 2);
    EXPECT_NE(refused.output.find("--method needs pipewire or x11"), std::string::npos) << refused.output;
}
