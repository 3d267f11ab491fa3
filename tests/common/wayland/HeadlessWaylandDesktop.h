#pragma once

#include "../dbus/PrivateSessionBus.h"
#include "../sim/ChildProcess.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

// A Wayland desktop without a graphics device, as a user's sway session runs it, made of the real
// parts: the wlroots compositor `sway` on its headless back end (one output, "HEADLESS-1",
// rendered on the CPU) with Xwayland, PipeWire with WirePlumber, and the desktop portal
// `xdg-desktop-portal` with its wlroots back end set to share that output without asking, all on
// a private session bus and a private runtime folder. A full-screen Wayland client shows a test
// picture of two colours (left half, right half) that the test changes. Everything is stopped
// when the object goes.
class HeadlessWaylandDesktop {
public:
    struct Options {
        int width = 640;
        int height = 360;
        std::uint32_t left = 0xFF0000;  // the picture's first colours, 0xRRGGBB
        std::uint32_t right = 0x0000FF;
        // The picture client (the build's corvane-wayland-picture); none when empty.
        std::string pictureProgram;
        // The build's screencopy format shim, preloaded into the portal's wlroots back end (see
        // ScreencopyFormatShim.c).
        std::string screencopyShim;
        // Whether the portal's wlroots back end logs every frame, for PortalFramesCopied().
        bool traceFrames = false;
        // Whether the picture changes on every frame the compositor shows (a strip along its
        // bottom edge), so that the portal has a frame to send for each.
        bool busyPicture = false;
    };

    HeadlessWaylandDesktop();
    ~HeadlessWaylandDesktop();
    HeadlessWaylandDesktop(const HeadlessWaylandDesktop&) = delete;
    HeadlessWaylandDesktop& operator=(const HeadlessWaylandDesktop&) = delete;

    // The programs of the desktop that are not installed (empty when everything is there).
    static std::vector<std::string> MissingParts();

    // Starts every part and waits until the picture is on the screen; false with Error() and
    // Logs() when a part did not come up.
    bool Start(const Options& options);
    bool Start() { return Start(Options{}); }
    void Stop();

    const std::string& Error() const { return mError; }
    // The end of every part's output, for a failure message.
    std::string Logs() const;
    // All that one part ("sway", "pipewire", "wireplumber", "permission-store", "portal-wlr",
    // "portal") printed so far.
    std::string PartOutput(const std::string& name) const;

    // What a client of the desktop needs in its environment: the session type, the Wayland
    // socket, Xwayland's display and the session bus.
    std::vector<std::pair<std::string, std::string>> ClientEnvironment() const;
    // `argv` run through `env` with the client environment.
    std::vector<std::string> AsClient(const std::vector<std::string>& argv) const;

    // Changes the picture; true once the client has handed it to the compositor, with the
    // monotonic time of that moment in `shownAtNanoseconds` when given.
    bool ShowPicture(std::uint32_t left, std::uint32_t right, std::int64_t* shownAtNanoseconds = nullptr);

    // The frames the portal's wlroots back end has copied from the compositor and handed to
    // PipeWire so far (counted in its log: 0 unless the desktop was started with traceFrames).
    std::uint64_t PortalFramesCopied() const;
    // The frames the portal skipped because the consumer held every PipeWire buffer (counted in its log).
    std::uint64_t PortalFramesSkipped() const;
    // Runs a sway command (as swaymsg takes it, e.g. "[pid=42] move scratchpad"); true when sway
    // carried it out.
    bool SwayCommand(const std::string& command) const;
    // The app_id of every Wayland window of the process that sway shows (Xwayland windows have none).
    std::vector<std::string> AppIdsOf(pid_t pid) const;
    // The desktop's processes: the compositor with Xwayland, PipeWire, WirePlumber and the portals.
    std::vector<pid_t> ProcessIds() const;

    const std::string& XDisplay() const { return xDisplay_; }
    const std::string& BusAddress() const { return bus_.Address(); }

private:
    struct Part {
        std::string name;
        pid_t pid = -1;
        std::string logPath;
    };

    bool StartPart(const std::string& name, const std::vector<std::string>& argv,
                   const std::vector<std::pair<std::string, std::string>>& environment);
    bool Fail(const std::string& message);
    bool StartCompositor(const Options& options);
    bool StartPipeWire();
    bool StartPortals(const Options& options);
    bool StartPicture(const Options& options);
    // Waits until the bus knows the name (a part claimed it).
    bool WaitForName(const std::string& name, std::chrono::milliseconds timeout) const;
    std::string SwaySocket() const;
    // How often the portal's wlroots back end logged the line.
    std::uint64_t CountInPortalLog(const std::string& line) const;
    std::vector<std::pair<std::string, std::string>> PartEnvironment() const;
    std::string File(const std::string& name) const { return folder_ + "/" + name; }

    std::string folder_;
    std::string runtimeFolder_;
    PrivateSessionBus bus_;
    std::vector<Part> parts_;
    std::unique_ptr<ChildProcess> picture_;
    int picturesShown_ = 0;
    std::string waylandSocket_;
    std::string xDisplay_;
    std::string mError;
};

}  // namespace corvane::test
