#include "Source/Platform/Files.h"
#include "Source/Platform/Folders.h"
#include "common/files/ScratchFolder.h"
#include "tests/common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace {

using corvane::test::ScratchFolder;

// Sets an environment variable for one test and restores it afterwards.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value) : name(name) {
        const char* previous = std::getenv(name);
        hadValue = previous != nullptr;
        if (hadValue) {
            oldValue = previous;
        }
        if (value != nullptr) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~ScopedEnvironment() {
        if (hadValue) {
            setenv(name, oldValue.c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

private:
    const char* name;
    bool hadValue = false;
    std::string oldValue;
};

TEST(Folders, DataFolderFollowsXdgDataHomeAndTheOverride) {
    {
        ScopedEnvironment dataHome("XDG_DATA_HOME", "/srv/data/");
        EXPECT_EQ(Util::GetAppDataFolder(), "/srv/data/Corvane");
    }
    {
        ScopedEnvironment dataHome("XDG_DATA_HOME", "relative/ignored");
        ScopedEnvironment home("HOME", "/home/someone");
        EXPECT_EQ(Util::GetAppDataFolder(), "/home/someone/.local/share/Corvane");
        EXPECT_EQ(Util::GetHomeFolder(), "/home/someone");
    }
    Util::SetAppDataFolderOverride("/tmp/elsewhere/");
    EXPECT_EQ(Util::GetAppDataFolder(), "/tmp/elsewhere");
    Util::SetAppDataFolderOverride("");
    EXPECT_NE(Util::GetAppDataFolder(), "/tmp/elsewhere");
}

TEST(Folders, TempFolderIsAPrivateFolderOfTheRuntimeFolder) {
    ScratchFolder scratch;
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", scratch.path().c_str());
    const std::string folder = Util::GetTempFolder();
    EXPECT_EQ(folder, scratch / "Corvane/");
    struct stat status {};
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    // A wider folder left by someone is narrowed again; a link in its place is refused.
    chmod(folder.c_str(), 0777);
    EXPECT_EQ(Util::GetTempFolder(), folder);
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    ScratchFolder other;
    std::filesystem::remove_all(scratch / "Corvane");
    std::filesystem::create_directory_symlink(other.path(), scratch / "Corvane");
    EXPECT_EQ(Util::GetTempFolder(), "");
}

TEST(Folders, ExecutableFolderHoldsTheTestBinary) {
    const std::string folder = Util::GetExecutableFolder();
    EXPECT_TRUE(std::filesystem::exists(folder + "/app_tests")) << folder;
    EXPECT_EQ(Util::GetResourceFolder(), std::filesystem::path(folder).parent_path().string() + "/share/Corvane");
    EXPECT_EQ(Util::GetMaxPathLength(), 1024u);
}

// The build keeps helpers beside the program; an installed program finds them in libexec/corvane.
TEST(Folders, HelperExecutableBesideTheProgramElseInTheInstalledLayout) {
    corvane::test::ScratchFolder scratch;
    const std::string bin = scratch / "prefix/bin";
    const std::string libexec = scratch / "prefix/libexec/corvane";
    std::filesystem::create_directories(bin);
    std::filesystem::create_directories(libexec);
    const auto makeExecutable = [](const std::string& path) {
        corvane::test::ScratchFolder::write(path, "#!/bin/sh\n");
        ::chmod(path.c_str(), 0755);
    };
    EXPECT_EQ(Util::FindHelperExecutable(bin, "helper"), bin + "/helper") << "neither exists";
    makeExecutable(libexec + "/helper");
    EXPECT_EQ(Util::FindHelperExecutable(bin, "helper"), libexec + "/helper");
    makeExecutable(bin + "/helper");
    EXPECT_EQ(Util::FindHelperExecutable(bin, "helper"), bin + "/helper");
}

TEST(Files, FileNameWithoutExtension) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/a/b/dump.tar.gz", "dump.tar"}, {"/a/b/README", "README"}, {"/a/.cfg", ""},
        {"plain", "plain"},               {"/a/name.", "name"},      {"/dir.d/file", "file"},
    };
    for (const auto& [path, expected] : cases) {
        EXPECT_EQ(Util::GetFileNameWithoutExtension(path), expected) << path;
    }
}

TEST(Files, RemoveFileUrlPrefix) {
    EXPECT_EQ(Util::RemoveFileUrlPrefix("file:///home/u/My Game.desktop"), "/home/u/My Game.desktop");
    EXPECT_EQ(Util::RemoveFileUrlPrefix("qml:file:///x"), "/x");
    EXPECT_EQ(Util::RemoveFileUrlPrefix("/plain/path"), "/plain/path");
    EXPECT_EQ(Util::RemoveFileUrlPrefix("file:///"), "/");
    EXPECT_EQ(Util::RemoveFileUrlPrefix(""), "");
}

TEST(Files, SizeCreateFolderAndCopy) {
    ScratchFolder scratch;
    EXPECT_EQ(Util::GetFileSize(scratch / "missing"), 0);
    ScratchFolder::write(scratch / "empty", "");
    EXPECT_EQ(Util::GetFileSize(scratch / "empty"), 0);
    ScratchFolder::write(scratch / "mebibyte", std::string(1048576, 'x'));
    EXPECT_EQ(Util::GetFileSize(scratch / "mebibyte"), 1048576);
    EXPECT_EQ(Util::GetFileSize(scratch.path()), 0) << "a folder has no file size";

    const std::string nested = scratch / "with space/and \"quotes\"/%d";
    EXPECT_TRUE(Util::CreateFolder(nested));
    EXPECT_TRUE(Util::CreateFolder(nested)) << "an existing folder counts";
    ScratchFolder::write(scratch / "blocker", "file");
    EXPECT_FALSE(Util::CreateFolder(scratch / "blocker/sub"));

    ScratchFolder::write(scratch / "source", "new");
    ScratchFolder::write(scratch / "target", "old");
    EXPECT_FALSE(Util::CopyFile(scratch / "source", scratch / "target", true));
    EXPECT_EQ(ScratchFolder::read(scratch / "target"), "old");
    EXPECT_TRUE(Util::CopyFile(scratch / "source", scratch / "target", false));
    EXPECT_EQ(ScratchFolder::read(scratch / "target"), "new");
    EXPECT_FALSE(Util::CopyFile(scratch / "missing", scratch / "target", false));
    EXPECT_TRUE(Util::CopyFile(scratch / "source", nested + "/copy \xff", true)) << "non-UTF-8 name";
}

TEST(Files, ZipFileAppendsOneEntryPerCall) {
    ScratchFolder scratch;
    ScratchFolder::write(scratch / "first.dmp", std::string(5000, 'a'));
    ScratchFolder::write(scratch / "second.dmp", "second");
    const std::string archive = scratch / "dump archive.zip";

    Util::ZipFile(scratch / "missing.dmp", archive);
    EXPECT_FALSE(std::filesystem::exists(archive)) << "a missing source makes no archive";

    Util::ZipFile(scratch / "first.dmp", archive);
    Util::ZipFile(scratch / "second.dmp", archive);
    const corvane::test::CommandResult listing = corvane::test::ChildProcess::run({"unzip", "-Z1", archive});
    ASSERT_EQ(listing.exit_code, 0) << listing.output;
    EXPECT_EQ(listing.output, "first.dmp\nsecond.dmp\n");
    const corvane::test::CommandResult content =
        corvane::test::ChildProcess::run({"unzip", "-p", archive, "first.dmp"});
    EXPECT_EQ(content.output, std::string(5000, 'a'));
}

}  // namespace
