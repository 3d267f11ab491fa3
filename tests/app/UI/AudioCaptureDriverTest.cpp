#include "Source/UI/App/TarvoApp.h"
#include "common/pulse/PulseServer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

namespace Corvane {
namespace {

using corvane::test::PulseServer;

// The QML's "install the audio driver" button: on this platform it loads the loopback device into
// the user's own sound server.
TEST(AudioCaptureDriver, LoadingMakesTheLoopbackDeviceOnce) {
    PulseServer server;
    ASSERT_TRUE(server.Start()) << "pulseaudio did not start";
    server.UseForThisProcess();
    TarvoApp app(TarvoAppEnvironment{});

    EXPECT_TRUE(app.loadAudioCaptureDriver());
    EXPECT_TRUE(app.loadAudioCaptureDriver()) << "an existing device counts as loaded";
    const auto sinks = server.Pactl({"list", "short", "sinks"});
    ASSERT_EQ(sinks.exit_code, 0);
    size_t count = 0;
    for (size_t at = sinks.output.find("corvane_audio"); at != std::string::npos;
         at = sinks.output.find("corvane_audio", at + 1)) {
        ++count;
    }
    EXPECT_EQ(count, 1u) << sinks.output;
}

TEST(AudioCaptureDriver, WithoutASoundServerLoadingFails) {
    const auto missing = std::filesystem::temp_directory_path() / ("corvane-no-pulse-" + std::to_string(::getpid()));
    setenv("PULSE_SERVER", ("unix:" + missing.string()).c_str(), 1);
    TarvoApp app(TarvoAppEnvironment{});
    EXPECT_FALSE(app.loadAudioCaptureDriver());
    unsetenv("PULSE_SERVER");
}

}  // namespace
}  // namespace Corvane
