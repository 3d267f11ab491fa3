#include "X11VideoBenchSession.h"

#include "WaylandVideoBenchSession.h"

#include "common/display/XvfbDisplay.h"

#include <cstdlib>

namespace corvane::test {

namespace {

constexpr int kDisplayWidth = 1920;
constexpr int kDisplayHeight = 1080;

std::string Binary(const std::string& name) {
    return std::string(CORVANE_BINARY_DIR) + "/bin/" + name;
}

}  // namespace

std::unique_ptr<IVideoBenchSession> MakeVideoBenchSession(XvfbDisplay& rigDisplay, std::string& name) {
    const char* chosen = std::getenv("CORVANE_VIDEO_BENCH_SESSION");
    name = chosen != nullptr && *chosen != '\0' ? chosen : "x11";
    if (name == "x11") {
        return std::make_unique<X11VideoBenchSession>(rigDisplay);
    }
    if (name == "wayland") {
        return std::make_unique<WaylandVideoBenchSession>();
    }
    return nullptr;
}

bool X11VideoBenchSession::Start(int displays, std::string& error) {
    mDisplay.stop();
    XvfbDisplay::Options options;
    options.width = kDisplayWidth * displays;
    options.height = kDisplayHeight;
    if (!mDisplay.start(options)) {
        error = "Xvfb did not start: " + mDisplay.serverOutput();
        return false;
    }
    if (displays > 1) {
        std::vector<XvfbDisplay::Monitor> monitors;
        for (int i = 0; i < displays; ++i) {
            monitors.push_back({"BENCH-" + std::to_string(i + 1), i * kDisplayWidth, 0, kDisplayWidth, kDisplayHeight});
        }
        if (!mDisplay.setMonitors(monitors)) {
            error = "the monitors could not be set";
            return false;
        }
    }
    return true;
}

std::vector<std::pair<std::string, std::string>> X11VideoBenchSession::Environment() const {
    return {{"DISPLAY", mDisplay.name()}, {"XDG_SESSION_TYPE", "x11"}, {"WAYLAND_DISPLAY", ""},
            {"QT_QPA_PLATFORM", "xcb"}};
}

void X11VideoBenchSession::EditConfiguration(rapidjson::Document&) const {}

std::vector<std::string> X11VideoBenchSession::PictureCommand(double flipSeconds, bool) const {
    // The grab reads the screen at its own pace, whatever changed on it.
    return {Binary("corvane-test-picture"), "--flip", std::to_string(flipSeconds)};
}

std::vector<std::string> X11VideoBenchSession::ReferenceGrabberCommand(int intervalMs) const {
    return {Binary("corvane-reference-grab"), "--interval-ms", std::to_string(intervalMs)};
}

std::vector<pid_t> X11VideoBenchSession::ServerProcesses() const {
    return {mDisplay.processId()};
}

}  // namespace corvane::test
