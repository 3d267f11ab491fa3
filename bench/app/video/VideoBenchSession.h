#pragma once

// Where the video benchmark runs the program: a desktop session with a number of 1920 x 1080
// displays side by side, the flipping test picture on it, and the bare grabber that is the CPU
// reference. The X11 session is the default; another kind of session (a Wayland desktop, say)
// comes in as another implementation, picked by name with CORVANE_VIDEO_BENCH_SESSION.

#include <rapidjson/document.h>

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

class XvfbDisplay;

class IVideoBenchSession {
public:
    virtual ~IVideoBenchSession() = default;

    virtual std::string Name() const = 0;
    // Starts the session's display server with `displays` monitors; false with the reason.
    virtual bool Start(int displays, std::string& error) = 0;
    // What the program, the picture and the grabber need in their environment (an empty value
    // removes the variable).
    virtual std::vector<std::pair<std::string, std::string>> Environment() const = 0;
    // Settings the program needs for this session's capture (on top of the rig's defaults).
    virtual void EditConfiguration(rapidjson::Document& config) const = 0;
    // A command that shows the test picture and prints "flip <CLOCK_MONOTONIC us> #rrggbb" once
    // each change is on screen. `changing`: between the flips the picture changes too, on every
    // frame the display server shows (where that matters: a screen cast delivers a frame only
    // when the screen changed).
    virtual std::vector<std::string> PictureCommand(double flipSeconds, bool changing) const = 0;
    // A command that grabs and scales every display the way the program does, with nothing else,
    // every `intervalMs`, until SIGTERM.
    virtual std::vector<std::string> ReferenceGrabberCommand(int intervalMs) const = 0;
    // The frames the session's capture source has delivered to the program so far, where the
    // session can count them (a screen cast sends a frame only when the screen changed); -1 where
    // it cannot.
    virtual std::int64_t FramesDelivered() const { return -1; }
    // The frames the capture source could not deliver because the program held every buffer; -1
    // where the session cannot tell.
    virtual std::int64_t FramesDropped() const { return -1; }
    // The display server's processes, whose CPU is reported beside the program's.
    virtual std::vector<pid_t> ServerProcesses() const = 0;
};

// The session named by CORVANE_VIDEO_BENCH_SESSION ("x11" when unset); null for an unknown name.
// The X11 session runs on the rig's Xvfb display.
std::unique_ptr<IVideoBenchSession> MakeVideoBenchSession(XvfbDisplay& rigDisplay, std::string& name);

}  // namespace corvane::test
