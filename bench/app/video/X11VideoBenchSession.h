#pragma once

#include "VideoBenchSession.h"

namespace corvane::test {

// The program on Xvfb: the rig's server restarted at the width of all displays, one RandR
// monitor per display; corvane-test-picture --flip paints the root window and
// corvane-reference-grab is the bare grabber.
class X11VideoBenchSession : public IVideoBenchSession {
public:
    explicit X11VideoBenchSession(XvfbDisplay& display) : mDisplay(display) {}

    std::string Name() const override { return "x11"; }
    bool Start(int displays, std::string& error) override;
    std::vector<std::pair<std::string, std::string>> Environment() const override;
    void EditConfiguration(rapidjson::Document& config) const override;
    std::vector<std::string> PictureCommand(double flipSeconds, bool changing) const override;
    std::vector<std::string> ReferenceGrabberCommand(int intervalMs) const override;
    std::vector<pid_t> ServerProcesses() const override;

private:
    XvfbDisplay& mDisplay;
};

}  // namespace corvane::test
