#include "WaylandVideoBenchSession.h"

#include "app/ScreenCapture/WaylandDesktopSupport.h"

namespace corvane::test {

bool WaylandVideoBenchSession::Start(int displays, std::string& error) {
    if (displays != 1) {
        error = "the Wayland session measures one display: the portal's wlroots back end shares one output";
        return false;
    }
    error = WaylandDesktopSkipReason();
    if (!error.empty()) {
        return false;
    }
    auto options = WaylandDesktopOptions(1920, 1080, 0, 0);
    options.pictureProgram.clear();  // the benchmark starts the flipping picture itself
    options.traceFrames = true;
    if (!desktop_.Start(options)) {
        error = desktop_.Error() + "\n" + desktop_.Logs();
        return false;
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> WaylandVideoBenchSession::Environment() const {
    auto environment = desktop_.ClientEnvironment();
    // The program and the picture are Wayland clients, as on a user's desktop.
    environment.emplace_back("QT_QPA_PLATFORM", "wayland");
    return environment;
}

void WaylandVideoBenchSession::EditConfiguration(rapidjson::Document& config) const {
    // Any value but 1 lets the session choose: the PipeWire stream on Wayland.
    config["Core"]["ScreenCaptureMode"].SetUint(0);
}

std::vector<std::string> WaylandVideoBenchSession::PictureCommand(double flipSeconds, bool changing) const {
    std::vector<std::string> command{std::string(CORVANE_BINARY_DIR) + "/bin/corvane-wayland-picture", "--flip",
                                     std::to_string(flipSeconds)};
    if (changing) {
        command.emplace_back("--busy");
    }
    return command;
}

std::vector<std::string> WaylandVideoBenchSession::ReferenceGrabberCommand(int) const {
    return {};
}

std::int64_t WaylandVideoBenchSession::FramesDelivered() const {
    return static_cast<std::int64_t>(desktop_.PortalFramesCopied());
}

std::int64_t WaylandVideoBenchSession::FramesDropped() const {
    return static_cast<std::int64_t>(desktop_.PortalFramesSkipped());
}

std::vector<pid_t> WaylandVideoBenchSession::ServerProcesses() const {
    return desktop_.ProcessIds();
}

}  // namespace corvane::test
