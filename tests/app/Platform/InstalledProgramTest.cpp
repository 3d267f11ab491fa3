// The installed program: `cmake --install` into a temporary prefix, then the installed Corvane runs
// under Xvfb against the simulator, pairs and syncs. It runs in a mount namespace of its own in
// which the build folder is hidden under an empty file system, so nothing of the build (program,
// resources, helpers) can be what it uses. The installed menu entry and software-centre file pass
// the freedesktop validators.

#include "common/files/ScratchFolder.h"
#include "common/program/ProgramRig.h"
#include "common/qt/EventLoop.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using corvane::test::ChildProcess;
using corvane::test::ProgramRig;
using corvane::test::ScratchFolder;

constexpr const char* kAppId = "com.dravlen.Corvane";
constexpr int kGermanLanguageIndex = 2;

std::string Executable(const std::string& name) {
    for (const char* folder : {"/usr/bin", "/bin", "/usr/sbin", "/sbin"}) {
        const std::string path = std::string(folder) + "/" + name;
        if (::access(path.c_str(), X_OK) == 0) return path;
    }
    return {};
}

// The built-in defaults as an older version wrote them, in simulator mode with the terms accepted
// and Video sync at start-up.
void OlderVersionSettings(rapidjson::Document& config) {
    ProgramRig::DemoSettings(config);
    auto& allocator = config.GetAllocator();
    config["Version"].SetString("0.0.1", allocator);
    config["Core"]["AppMode"]["Default"].SetString("Video", allocator);
    config["App"]["StartSyncAtStartup"].SetBool(true);
    config["App"]["Language"].SetInt(kGermanLanguageIndex);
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

    std::string prefix() const { return scratch / "prefix"; }

    ScratchFolder scratch;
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
    ProgramRig rig;
    ASSERT_TRUE(rig.Prepare()) << rig.Problem();
    ASSERT_TRUE(rig.WriteConfiguration(OlderVersionSettings)) << rig.Problem();
    std::filesystem::create_directories(rig.scratch / "config/autostart");
    const std::string autostart = rig.scratch / "config/autostart/corvane.desktop";
    ScratchFolder::write(autostart, "[Desktop Entry]\nType=Application\nName=Corvane\nExec=\"/opt/old/Corvane\" \"-silent\"\n");
    ASSERT_TRUE(rig.Start({ProgramRig::WithTheBuildFolderHidden(), prefix() + "/bin/Corvane", {}}));

    EXPECT_TRUE(rig.FramesArrive(90s)) << rig.ProgramOutput() << "\n--- simulator ---\n"
                                       << rig.simulator->control("GET", "/control/state").body;

    const std::string output = rig.ProgramOutput();
    EXPECT_EQ(output.find("translation file"), std::string::npos) << output;
    const std::string installed = std::filesystem::canonical(prefix() + "/bin/Corvane").string();
    EXPECT_NE(ScratchFolder::read(autostart).find("Exec=\"" + installed + "\" -silent\n"), std::string::npos)
        << ScratchFolder::read(autostart);
    rig.program.Stop();
}

}  // namespace
