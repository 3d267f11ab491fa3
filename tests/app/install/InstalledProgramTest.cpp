// The installed program: `cmake --install` into a temporary prefix, then the installed Corvane runs
// under Xvfb against the simulator, pairs and syncs. It runs in a mount namespace of its own in
// which the build folder is hidden under an empty file system, so nothing of the build (program,
// resources, helpers) can be what it uses. The installed menu entry and software-centre file pass
// the freedesktop validators.

#include "common/display/XvfbDisplay.h"
#include "common/files/ScratchFolder.h"
#include "common/netns/NetworkNamespace.h"
#include "common/pulse/PulseServer.h"
#include "common/qt/EventLoop.h"
#include "common/sim/BridgeSimProcess.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using corvane::test::ChildProcess;
using corvane::test::ScratchFolder;

constexpr const char* kInstallBridgeId = "a1b2c3fffe123456";
constexpr const char* kAppId = "com.dravlen.Corvane";
constexpr int kGermanLanguageIndex = 2;

std::string Executable(const std::string& name) {
    for (const char* folder : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

class InstalledProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        GTEST_SKIP() << "the installed program is checked in the ordinary build";
#endif
        if (::geteuid() != 0) GTEST_SKIP() << "hiding the build folder needs a mount namespace (root)";
        TestQt::EnsureCoreApplication();
        const auto install = ChildProcess::run({CORVANE_CMAKE_COMMAND, "--install", CORVANE_BINARY_DIR, "--prefix", prefix()});
        ASSERT_EQ(install.exit_code, 0) << install.output;
    }

    void TearDown() override {
        StopProgram();
        for (auto it = savedEnvironment.rbegin(); it != savedEnvironment.rend(); ++it) {
            if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
            else ::unsetenv(it->first.c_str());
        }
    }

    std::string prefix() const { return scratch / "prefix"; }

    void SetEnv(const std::string& name, const std::string& value) {
        const char* old = std::getenv(name.c_str());
        savedEnvironment.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
        if (value.empty()) ::unsetenv(name.c_str());
        else ::setenv(name.c_str(), value.c_str(), 1);
    }

    // The built-in defaults as an older version wrote them, in simulator mode with the terms
    // accepted and Video sync at start-up.
    void WriteConfiguration(const std::string& path) {
        const auto defaults = ChildProcess::run({std::string(CORVANE_BINARY_DIR) + "/bin/corvane-config", "--defaults"});
        ASSERT_EQ(defaults.exit_code, 0) << defaults.output;
        rapidjson::Document config;
        config.Parse(defaults.output.c_str());
        ASSERT_FALSE(config.HasParseError());
        auto& allocator = config.GetAllocator();
        config["Version"].SetString("0.0.1", allocator);
        config["Core"]["UseSimulator"].SetBool(true);
        config["Core"]["LoggingEnabled"].SetBool(true);
        config["Core"]["AppMode"]["Default"].SetString("Video", allocator);
        config["App"]["Agreement"].SetBool(true);
        config["App"]["StartSyncAtStartup"].SetBool(true);
        config["App"]["Language"].SetInt(kGermanLanguageIndex);
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        config.Accept(writer);
        ScratchFolder::write(path, buffer.GetString());
    }

    // The installed program in a mount namespace where the build folder is an empty tmpfs.
    void StartInstalledProgram() {
        const int fd = ::open((scratch / "corvane.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        program = ChildProcess::spawn({Executable("unshare"), "--mount", "--propagation", "private", "--", "/bin/sh", "-c",
                                       "mount -t tmpfs corvane-hidden-build \"$1\" && exec \"$2\"", "sh",
                                       CORVANE_BINARY_DIR, prefix() + "/bin/Corvane"},
                                      -1, fd);
        ::close(fd);
        ASSERT_GT(program, 0);
    }

    void StopProgram() {
        if (program <= 0) return;
        ::kill(program, SIGTERM);
        int status = 0;
        if (!TestQt::RunEventsUntil([&] { return ::waitpid(program, &status, WNOHANG) == program; }, 30s)) {
            ::kill(program, SIGKILL);
            ::waitpid(program, &status, 0);
        }
        program = -1;
    }

    std::string ProgramOutput() const {
        std::string output = ScratchFolder::read(scratch / "corvane.out");
        const std::string log = scratch / "data/Corvane/log.txt";
        if (std::filesystem::exists(log)) output += "\n--- log.txt ---\n" + ScratchFolder::read(log);
        return output;
    }

    ScratchFolder scratch;
    pid_t program = -1;
    std::vector<std::pair<std::string, std::optional<std::string>>> savedEnvironment;
};

TEST_F(InstalledProgramTest, LaysOutProgramMenuEntryIconsAndResourceFolder) {
    const std::string root = prefix();
    EXPECT_EQ(::access((root + "/bin/Corvane").c_str(), X_OK), 0);
    EXPECT_TRUE(std::filesystem::is_directory(root + "/share/Corvane"));
    EXPECT_TRUE(std::filesystem::exists(root + "/share/applications/" + kAppId + ".desktop"));
    EXPECT_TRUE(std::filesystem::exists(root + "/share/metainfo/" + kAppId + ".metainfo.xml"));
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        const std::string icon = root + "/share/icons/hicolor/" + std::to_string(size) + "x" + std::to_string(size) +
                                 "/apps/" + kAppId + ".png";
        EXPECT_TRUE(std::filesystem::exists(icon)) << icon;
    }
    if (std::filesystem::exists(std::string(CORVANE_BINARY_DIR) + "/bin/corvane-audio-watchdog")) {
        EXPECT_EQ(::access((root + "/libexec/corvane/corvane-audio-watchdog").c_str(), X_OK), 0);
    }
    // Developer tools, test peers and benchmarks stay in the build.
    for (const auto& entry : std::filesystem::directory_iterator(root + "/bin")) {
        EXPECT_EQ(entry.path().filename(), "Corvane") << "installed: " << entry.path();
    }
}

TEST_F(InstalledProgramTest, MenuEntryAndSoftwareCentreFilePassTheValidators) {
    const std::string desktopValidate = Executable("desktop-file-validate");
    const std::string appstream = Executable("appstreamcli");
    if (desktopValidate.empty() || appstream.empty()) GTEST_SKIP() << "desktop-file-utils or appstream is not installed";
    const auto desktop = ChildProcess::run({desktopValidate, prefix() + "/share/applications/" + kAppId + ".desktop"});
    EXPECT_EQ(desktop.exit_code, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "");
    const auto metainfo =
        ChildProcess::run({appstream, "validate", "--no-net", prefix() + "/share/metainfo/" + kAppId + ".metainfo.xml"});
    EXPECT_EQ(metainfo.exit_code, 0) << metainfo.output;
}

// The program found at the install location pairs with the simulator and streams, with no part of
// the build folder reachable; an autostart entry left by an older version is pointed at it.
TEST_F(InstalledProgramTest, InstalledProgramPairsAndSyncsWithoutTheBuildFolder) {
    corvane::test::NetworkNamespace networkNamespace;
    ASSERT_TRUE(networkNamespace.valid()) << networkNamespace.error();
    corvane::test::NetworkNamespace::Entered entered(networkNamespace);
    ASSERT_TRUE(entered.ok());
    ASSERT_TRUE(networkNamespace.setLinkUp("lo", true));
    corvane::test::XvfbDisplay display;
    ASSERT_TRUE(display.start()) << display.serverOutput();
    corvane::test::PulseServer pulse;
    ASSERT_TRUE(pulse.Start());
    const std::string pki = corvane::test::bridge_sim_pki(kInstallBridgeId);
    corvane::test::BridgeSimProcess simulator(
        corvane::test::bridge_sim_binary(), pki,
        {"--fixture", corvane::test::bridge_sim_fixture("one-area.json"), "--https", "127.0.0.1:443", "--udp",
         "127.0.0.1:2100", "--link-pressed"});
    ASSERT_TRUE(simulator.started()) << simulator.output();

    const std::string data = scratch / "data";
    std::filesystem::create_directories(data + "/Corvane");
    std::filesystem::create_directories(scratch / "home");
    std::filesystem::create_directories(scratch / "config/autostart");
    std::filesystem::create_directories(scratch / "runtime");
    std::filesystem::permissions(scratch / "runtime", std::filesystem::perms::owner_all);
    WriteConfiguration(data + "/Corvane/config.json");
    const std::string autostart = scratch / "config/autostart/corvane.desktop";
    ScratchFolder::write(autostart, "[Desktop Entry]\nType=Application\nName=Corvane\nExec=\"/opt/old/Corvane\" \"-silent\"\n");
    SetEnv("HOME", scratch / "home");
    SetEnv("XDG_DATA_HOME", data);
    SetEnv("XDG_CONFIG_HOME", scratch / "config");
    SetEnv("XDG_RUNTIME_DIR", scratch / "runtime");
    SetEnv("XDG_SESSION_TYPE", "x11");
    SetEnv("WAYLAND_DISPLAY", "");
    SetEnv("QT_QPA_PLATFORM", "xcb");
    SetEnv("DISPLAY", display.name());
    SetEnv("PULSE_SERVER", pulse.Address());
    SetEnv("CORVANE_SIMULATOR_ROOTS", pki + "/roots.pem");
    SetEnv("CORVANE_UPDATE_BASE", "https://127.0.0.1:9");
    SetEnv("CORVANE_ANALYTICS_HOST", "127.0.0.1:9");
    StartInstalledProgram();

    EXPECT_TRUE(TestQt::RunEventsUntil(
        [&] { return simulator.control("GET", "/control/frames?last=1").body.find("\"index\"") != std::string::npos; }, 90s))
        << ProgramOutput() << "\n--- simulator ---\n" << simulator.control("GET", "/control/state").body;

    const std::string output = ProgramOutput();
    EXPECT_EQ(output.find("translation file"), std::string::npos) << output;
    const std::string installed = std::filesystem::canonical(prefix() + "/bin/Corvane").string();
    EXPECT_NE(ScratchFolder::read(autostart).find("Exec=\"" + installed + "\" -silent\n"), std::string::npos)
        << ScratchFolder::read(autostart);
    StopProgram();
}

}  // namespace
