#include "common/program/ProgramRigTest.h"

#include "common/qt/EventLoop.h"

#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace corvane::test {

void ProgramRigTest::SetUp() {
#if defined(__SANITIZE_THREAD__)
    if (!RunsUnderThreadSanitizer()) {
        GTEST_SKIP() << "this suite of the whole program is not run under the thread sanitizer";
    }
#endif
    ASSERT_TRUE(Prepare(options)) << Problem();
}

void ProgramRigTest::TearDown() {
    program.Stop();
    RestoreEnvironment();
}

bool ProgramRigTest::StartProgram(const std::vector<std::string>& arguments, const std::string& binary) {
    return StartProgram(Command{{}, binary, arguments});
}

bool ProgramRigTest::StartProgram(const Command& command) {
    const bool written = WriteConfiguration([this](rapidjson::Document& config) {
        DemoSettings(config);
        VideoWithRemoteControl(config);
        EditConfiguration(config);
    });
    EXPECT_TRUE(written) << Problem();
    return written && Start(command);
}

bool ProgramRigTest::Connect(RemoteClient& client) {
    return TestQt::RunEventsUntil(
        [&] {
            if (client.Connected()) return true;
            if (client.socket.state() == QAbstractSocket::UnconnectedState && program.Running()) client.Open();
            return false;
        },
        std::chrono::seconds(60));
}

std::optional<ProgramStatus> ProgramRigTest::WaitForStatus(RemoteClient& client, size_t& from,
                                                           const std::function<bool(const ProgramStatus&)>& wanted,
                                                           std::chrono::milliseconds timeout) {
    std::optional<ProgramStatus> found;
    TestQt::RunEventsUntil(
        [&] {
            for (; from < client.messages.size() && !found; ++from) {
                const auto status = ParseProgramStatus(client.messages[from]);
                if (status && wanted(*status)) found = status;
            }
            return found.has_value();
        },
        timeout);
    return found;
}

bool ProgramRigTest::NewestStatusSays(const RemoteClient& client, const std::string& state) {
    for (auto message = client.messages.rbegin(); message != client.messages.rend(); ++message) {
        if (const auto status = ParseProgramStatus(*message)) return status->state == state;
    }
    return false;
}

bool ProgramRigTest::ConnectWithTheBridgeUp(RemoteClient& client, size_t& next) {
    const auto bridgeUp = [](const ProgramStatus& s) { return s.state == "bridge_connected"; };
    return Connect(client) && WaitForStatus(client, next, bridgeUp).has_value();
}

bool ProgramRigTest::PairInARunOfItsOwn() {
    if (!StartProgram({"-swr"})) {
        return false;
    }
    RemoteClient pairing;
    size_t next = 0;
    return ConnectWithTheBridgeUp(pairing, next) && program.Stop() == 0;
}

bool ProgramRigTest::StartVideoSession(RemoteClient& client, size_t& next) {
    if (client.Connected() && NewestStatusSays(client, "bridge_connected")) {
        next = client.messages.size();
    } else if (!ConnectWithTheBridgeUp(client, next)) {
        return false;
    }
    SimulatorControl("DELETE", "/control/frames");
    client.Send(R"({"command":"start_sync","data":{"mode":"video"}})");
    return WaitForStatus(client, next, [](const ProgramStatus& s) { return s.state == "syncing"; }).has_value() &&
           FramesArrive();
}

WindowGeometry ProgramRigTest::GeometryOf(const std::string& window) const {
    // Lines of NAME=value.
    std::string shell = "\n";
    std::string output;
    display.run({"xdotool", "getwindowgeometry", "--shell", window}, &output);
    shell += output;
    const auto valueOf = [&](const std::string& name) {
        const std::string key = "\n" + name + "=";
        const size_t at = shell.find(key);
        return at == std::string::npos ? 0 : std::atoi(shell.c_str() + at + key.size());
    };
    return WindowGeometry{valueOf("X"), valueOf("Y"), valueOf("WIDTH"), valueOf("HEIGHT")};
}

std::string ProgramRigTest::MainWindow() const {
    std::string list;
    display.run({"xdotool", "search", "--onlyvisible", "--pid", std::to_string(program.Pid())}, &list);
    std::istringstream windows(list);
    std::string window;
    std::string widest;
    int widestWidth = 0;
    while (windows >> window) {
        const int width = GeometryOf(window).width;
        if (width > widestWidth) {
            widestWidth = width;
            widest = window;
        }
    }
    return widest;
}

QImage ProgramRigTest::Screen() {
    const std::string picture = scratch / "screen.png";
    std::filesystem::remove(picture);
    if (display.run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-screenshot", picture}) != 0) return {};
    return QImage(QString::fromStdString(picture));
}

void ProgramRigTest::SaveScreenshot(const std::string& name) {
    const std::string file = scratch / name;
    display.run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-screenshot", file});
    if (const char* folder = std::getenv("CORVANE_TEST_SHOTS")) {
        std::error_code error;
        std::filesystem::copy_file(file, std::filesystem::path(folder) / name,
                                   std::filesystem::copy_options::overwrite_existing, error);
    }
}

QRgb ProgramRigTest::PixelInMainWindow(PointInWindow at) {
    const std::string window = MainWindow();
    if (window.empty()) return qRgb(0, 0, 0);
    const WindowGeometry geometry = GeometryOf(window);
    const QImage screen = Screen();
    const int x = geometry.x + at.x;
    const int y = geometry.y + at.y;
    return screen.valid(x, y) ? screen.pixel(x, y) : qRgb(0, 0, 0);
}

bool ProgramRigTest::ClickInMainWindow(PointInWindow at) {
    const std::string window = MainWindow();
    return !window.empty() && display.run({"xdotool", "mousemove", "--window", window, std::to_string(at.x),
                                           std::to_string(at.y), "click", "1"}) == 0;
}

bool ProgramRigTest::ClickUntil(PointInWindow at, const std::function<bool()>& done,
                                std::chrono::milliseconds timeout) {
    return TestQt::RunEventsUntil(
        [&] { return ClickInMainWindow(at) && TestQt::RunEventsUntil(done, std::chrono::seconds(3)); }, timeout);
}

}  // namespace corvane::test
