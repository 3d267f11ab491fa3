#pragma once

#include "VideoBenchSession.h"

#include "common/wayland/HeadlessWaylandDesktop.h"

namespace corvane::test {

// The program on the headless Wayland desktop of the tests (sway with Xwayland, PipeWire with
// WirePlumber, the desktop portal with its wlroots back end) at one 1920x1080 output: the program
// captures through the portal's screen cast, and corvane-wayland-picture --flip is the picture. The
// portal's wlroots back end shares one output, so one display is all this session measures. No
// bare grabber stands beside the program: the compositor's screen copy, which the portal streams,
// is the grab, and it is counted with the desktop's processes. The compositor copies its output
// only when something on it was drawn, so the portal delivers about as many frames as the screen
// changes, not one per capture.
class WaylandVideoBenchSession : public IVideoBenchSession {
public:
    std::string Name() const override { return "wayland"; }
    bool Start(int displays, std::string& error) override;
    std::vector<std::pair<std::string, std::string>> Environment() const override;
    void EditConfiguration(rapidjson::Document& config) const override;
    std::vector<std::string> PictureCommand(double flipSeconds, bool changing) const override;
    std::vector<std::string> ReferenceGrabberCommand(int intervalMs) const override;
    // The frames the portal copied from the compositor and handed to PipeWire.
    std::int64_t FramesDelivered() const override;
    // The frames the portal skipped for want of a free PipeWire buffer.
    std::int64_t FramesDropped() const override;
    std::vector<pid_t> ServerProcesses() const override;

private:
    HeadlessWaylandDesktop desktop_;
};

}  // namespace corvane::test
