#include "Source/Platform/Autostart.h"
#include "common/files/ScratchFolder.h"
#include "tests/common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

using corvane::test::ChildProcess;
using corvane::test::ScratchFolder;

class Autostart : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        hadConfigHome = previous != nullptr;
        oldConfigHome = hadConfigHome ? previous : "";
        setenv("XDG_CONFIG_HOME", (configHome / "config with space").c_str(), 1);
    }
    void TearDown() override {
        hadConfigHome ? setenv("XDG_CONFIG_HOME", oldConfigHome.c_str(), 1) : unsetenv("XDG_CONFIG_HOME");
    }

    ScratchFolder configHome;
    bool hadConfigHome = false;
    std::string oldConfigHome;
};

std::string OwnExecutable() {
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

TEST_F(Autostart, RegisteringTwiceLeavesOneEntryAndRemovingItTwiceFails) {
    const std::string folder = configHome / "config with space/autostart";
    std::string error;
    ASSERT_TRUE(Util::RegisterForStartup(L"Corvane", error, true)) << error;
    ASSERT_TRUE(Util::RegisterForStartup(L"Corvane", error, true)) << error;
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        files.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(files, std::vector<std::string>{"corvane.desktop"});
    EXPECT_EQ(Util::GetAutostartEntryPath(), folder + "/corvane.desktop");
    EXPECT_EQ(ScratchFolder::read(folder + "/corvane.desktop"), Util::MakeAutostartEntry(OwnExecutable()));
    EXPECT_TRUE(Util::IsRegisteredForStartup(L"Corvane"));

    EXPECT_TRUE(Util::RegisterForStartup(L"Corvane", error, false));
    EXPECT_FALSE(Util::IsRegisteredForStartup(L"Corvane"));
    error.clear();
    EXPECT_FALSE(Util::RegisterForStartup(L"Corvane", error, false));
    EXPECT_EQ(error, "Unable to unregister app for startup: No such file or directory");
}

TEST_F(Autostart, AFolderThatCannotBeWrittenGivesTheOpenError) {
    // A file where the autostart folder should be.
    std::filesystem::create_directories(configHome / "config with space");
    ScratchFolder::write(configHome / "config with space/autostart", "not a folder");
    std::string error;
    EXPECT_FALSE(Util::RegisterForStartup(L"Corvane", error, true));
    EXPECT_EQ(error, "Unable to open " + Util::GetAutostartEntryPath());
}

// The Exec value as the desktop reads it: string escapes first, "%%" to "%", then the quoting,
// which follows the shell's double-quote rules; the shell splits it here.
std::vector<std::string> ExecArguments(const std::string& entry) {
    const std::size_t start = entry.find("\nExec=") + 6;
    const std::string raw = entry.substr(start, entry.find('\n', start) - start);
    std::string value;
    for (std::size_t index = 0; index < raw.size(); ++index) {
        if (raw[index] == '\\' && index + 1 < raw.size()) {
            const char next = raw[++index];
            value.push_back(next == 'n' ? '\n' : next == 't' ? '\t' : next == 'r' ? '\r' : next);
        } else if (raw[index] == '%' && index + 1 < raw.size() && raw[index + 1] == '%') {
            value.push_back('%');
            ++index;
        } else {
            value.push_back(raw[index]);
        }
    }
    const corvane::test::CommandResult split = ChildProcess::run({"sh", "-c", "printf '%s\\n' " + value});
    std::vector<std::string> arguments;
    std::size_t from = 0;
    for (std::size_t end = split.output.find('\n'); end != std::string::npos; end = split.output.find('\n', from)) {
        arguments.push_back(split.output.substr(from, end - from));
        from = end + 1;
    }
    return arguments;
}

TEST(AutostartEntry, AnyExecutablePathReachesTheLauncherUnchanged) {
    const std::vector<std::string> paths = {
        "/opt/corvane/bin/Corvane",
        "/home/ann/My Apps/Corvane",
        "/home/ann/\"quoted\" & <odd> 'single'/Corvane",
        "/home/ann/100% $HOME `id` \\back\\/Corvane",
        "/home/ann/tab\there/Corvane",
    };
    for (const std::string& path : paths) {
        const std::string entry = Util::MakeAutostartEntry(path);
        EXPECT_EQ(ExecArguments(entry), (std::vector<std::string>{path, "-silent"})) << entry;
        EXPECT_EQ(entry.find("\nExec=") + 6, entry.find("Exec=\"") + 5) << "the path is quoted";
    }
    const std::string entry = Util::MakeAutostartEntry("/x/Corvane");
    EXPECT_NE(entry.find("[Desktop Entry]\nType=Application\n"), std::string::npos);
    EXPECT_NE(entry.find("\nExec=\"/x/Corvane\" -silent\n"), std::string::npos);
}

}  // namespace
