#pragma once

#include "common/program/ProgramRig.h"
#include "common/program/RemoteClient.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <QImage>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace corvane::test {

// Where a window is on the screen and how large it is, in pixels.
struct WindowGeometry {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A point in a window, in pixels from its top left corner.
struct PointInWindow {
    int x = 0;
    int y = 0;
    bool operator==(const PointInWindow&) const = default;
};

// A test of the running program (see ProgramRig), here with the private buses and the stand-in
// login manager unless a test changes `options` before the rig's SetUp. The remote control
// (a WebSocket on 127.0.0.1) starts and stops sessions.
class ProgramRigTest : public ::testing::Test, public ProgramRig {
protected:
    ProgramRigTest() { options.privateBuses = true; }

    void SetUp() override;
    void TearDown() override;

    // Whether the suite runs in the thread-sanitizer build. Not by default: the desktop events reach
    // the GUI thread through Qt's queued calls, which the sanitizer cannot see into, and the audio
    // pass-through does not keep its pace at the sanitizer's speed.
    virtual bool RunsUnderThreadSanitizer() const { return false; }

    // The configuration the program starts with: the defaults with DemoSettings and
    // VideoWithRemoteControl. Tests change it here before StartProgram.
    virtual void EditConfiguration(rapidjson::Document& /*config*/) {}

    // Writes the configuration and starts the program (the build's, or `binary`) with the arguments.
    bool StartProgram(const std::vector<std::string>& arguments = {}, const std::string& binary = {});
    bool StartProgram(const Command& command);

    // Waits until the main initialisation of a run without a crash report is over: its windows are
    // loaded then (the crash-dump upload, which finds nothing to send, runs a second after it).
    bool WaitForMainInitialisation() const { return WaitForLog("No crash dump to upload", std::chrono::seconds(60)); }
    // Connects once the program listens (it starts listening during its initialisation).
    bool Connect(RemoteClient& client);
    // Waits for a status (received after message `from`) that satisfies `wanted`; the status found.
    std::optional<ProgramStatus> WaitForStatus(RemoteClient& client, size_t& from,
                                               const std::function<bool(const ProgramStatus&)>& wanted,
                                               std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // Connects, then waits until a status says the program is connected to the bridge.
    bool ConnectWithTheBridgeUp(RemoteClient& client, size_t& next);
    // A run of its own (with `-swr`) that pairs with the bridge and quits: the next run connects with
    // the key it stored.
    bool PairInARunOfItsOwn();
    // Whether the newest status the client has received is in this state.
    static bool NewestStatusSays(const RemoteClient& client, const std::string& state);
    // Connects, waits for the bridge, starts a Video session and waits until frames reach the
    // simulator; `next` is then past the "syncing" status. A client whose newest status already
    // says the bridge is up (a fixture connected it) starts at once: a status comes only with a change.
    bool StartVideoSession(RemoteClient& client, size_t& next);

    // The program's widest visible window (its main window) as xdotool names it; empty while it
    // shows none.
    std::string MainWindow() const;
    WindowGeometry GeometryOf(const std::string& window) const;

    // What the screen shows now (empty when it could not be grabbed).
    QImage Screen();
    // The screen as the PNG `name` in the scratch folder, and in CORVANE_TEST_SHOTS when that names
    // a folder (for looking at the screens a test went through).
    void SaveScreenshot(const std::string& name);
    // The colour at a point of the main window as the screen shows it now (black when unseen).
    QRgb PixelInMainWindow(PointInWindow at);
    // A left click at a point of the main window, as the user makes it.
    bool ClickInMainWindow(PointInWindow at);
    // Clicks `at` until `done` holds (the window may still be busy drawing when a click lands).
    bool ClickUntil(PointInWindow at, const std::function<bool()>& done,
                    std::chrono::milliseconds timeout = std::chrono::seconds(30));

    Options options;
};

// The program without the private buses, as scripts/run.sh --demo starts it. With no desktop events
// to hand over, it runs under the thread sanitizer too.
class ProgramWithoutBusesTest : public ProgramRigTest {
protected:
    ProgramWithoutBusesTest() { options.privateBuses = false; }
    bool RunsUnderThreadSanitizer() const override { return true; }
};

// The program without the private buses, for tests that measure its memory: skipped under a
// sanitizer, whose quarantine of freed blocks and shadow memory grow with every allocation.
class ProgramMemoryTest : public ProgramWithoutBusesTest {
protected:
    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the program's memory is not measured under a sanitizer";
#endif
        ProgramWithoutBusesTest::SetUp();
    }
};

}  // namespace corvane::test
