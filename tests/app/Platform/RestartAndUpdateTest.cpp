#include "Source/Platform/Folders.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/UpdateArchive.h"
#include "common/app/AppLogSession.h"
#include "common/files/ScratchFolder.h"
#include "common/wait/Eventually.h"
#include "tests/common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <thread>

namespace {

using corvane::test::ChildProcess;
using corvane::test::ScratchFolder;

// Waits (bounded) until a file exists and has content.
bool WaitForFile(const std::string& path, std::chrono::seconds limit = std::chrono::seconds(20)) {
    return corvane::test::Eventually(
        [&] {
            std::error_code error;
            return std::filesystem::file_size(path, error) > 0 && !error;
        },
        limit);
}

// A script that, started with "--hold", waits until its standard input ends, and otherwise
// writes its arguments, one per line, into `marker` (a path without single quotes).
std::string MarkerScript(const std::string& marker) {
    return "#!/bin/sh\nif [ \"$1\" = --hold ]; then cat >/dev/null; exit 0; fi\nprintf '%s\\n' \"$@\" > '" + marker +
           ".part'\nmv '" + marker + ".part' '" + marker + "'\n";
}

class Restart : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        oldRuntime = previous ? std::optional<std::string>(previous) : std::nullopt;
        setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
        // A program whose name no other process carries, in a folder with awkward characters.
        const std::string folder = scratch / "it's a \"$dir\"";
        std::filesystem::create_directories(folder);
        program = folder + "/probe" + std::to_string(getpid());
        ScratchFolder::write(program, MarkerScript(marker));
        chmod(program.c_str(), 0700);
    }
    void TearDown() override {
        oldRuntime ? setenv("XDG_RUNTIME_DIR", oldRuntime->c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    }

    ScratchFolder scratch;
    std::optional<std::string> oldRuntime;
    std::string program;
    const std::string marker = scratch / "arguments";
};

TEST_F(Restart, StartsTheProgramWithEveryArgumentWholeAndInOrder) {
    Util::RestartApp(program, {"-silent", "-test", "$HOME", "two words", "'x'", ""});
    ASSERT_TRUE(WaitForFile(marker));
    EXPECT_EQ(ScratchFolder::read(marker), "-silent\n-test\n$HOME\ntwo words\n'x'\n\n");
    EXPECT_TRUE(std::filesystem::exists(scratch / "Corvane/pelum.log")) << "the relaunch's output goes to the private folder";
}

TEST_F(Restart, WaitsUntilNoProcessOfTheProgramsNameIsLeft) {
    ChildProcess holder;
    ASSERT_TRUE(holder.start({program, "--hold"}));
    Util::RestartApp(program, {"-silent"});
    EXPECT_FALSE(WaitForFile(marker, std::chrono::seconds(2))) << "started while the old program still ran";
    holder.close_stdin();
    EXPECT_EQ(holder.finish(std::chrono::seconds(10)), 0);
    ASSERT_TRUE(WaitForFile(marker));
    EXPECT_EQ(ScratchFolder::read(marker), "-silent\n");
}

TEST(ProcessArguments, AreThoseTheProcessWasStartedWith) {
    const auto arguments = Util::GetProcessArguments();
    ASSERT_FALSE(arguments.empty());
    EXPECT_EQ(std::filesystem::path(arguments.front()).filename(), std::filesystem::path(
        std::filesystem::read_symlink("/proc/self/exe")).filename());
}

struct ArchiveEntry {
    std::string name;
    std::string content;
    mode_t mode;  // with the file type bits; 0 writes no Unix attributes
};

void MakeZip(const std::string& path, const std::vector<ArchiveEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(archive, nullptr);
    for (const ArchiveEntry& entry : entries) {
        zip_int64_t index = -1;
        if (!entry.name.empty() && entry.name.back() == '/') {
            index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
        } else {
            zip_source_t* source = zip_source_buffer(archive, entry.content.data(), entry.content.size(), 0);
            index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        }
        ASSERT_GE(index, 0) << entry.name;
        if (entry.mode != 0) {
            zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                             static_cast<zip_uint32_t>(entry.mode) << 16);
        }
    }
    ASSERT_EQ(zip_close(archive), 0);
}

TEST(UpdateArchive, UnpacksIntoAFreshPrivateFolder) {
    ScratchFolder scratch;
    const std::string archive = scratch / "update.zip";
    MakeZip(archive, {{"Corvane/", "", S_IFDIR | 0755},
                      {"Corvane/Corvane", "#!/bin/sh\n", S_IFREG | 04755},
                      {"Corvane/share/readme.txt", "text", S_IFREG | 0644},
                      {"plain", "no attributes", 0},
                      // Permission bits without a file type, as Python's zipfile writes them.
                      {"Corvane/share/python.txt", "zipfile", 0644},
                      {"Corvane/tool", "#!/bin/sh\n", 0755}});
    std::string folder;
    std::string error;
    ASSERT_TRUE(Util::UpdateArchive::Unpack(archive, scratch.path(), folder, error)) << error;
    EXPECT_EQ(std::filesystem::path(folder).parent_path(), std::filesystem::path(scratch.path()));
    struct stat status {};
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    ASSERT_EQ(stat((folder + "/Corvane/Corvane").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0700u) << "execute kept, set-id and group/other rights dropped";
    EXPECT_EQ(ScratchFolder::read(folder + "/Corvane/share/readme.txt"), "text");
    EXPECT_EQ(ScratchFolder::read(folder + "/plain"), "no attributes");
    EXPECT_EQ(ScratchFolder::read(folder + "/Corvane/share/python.txt"), "zipfile");
    ASSERT_EQ(stat((folder + "/Corvane/tool").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);

    std::string second;
    ASSERT_TRUE(Util::UpdateArchive::Unpack(archive, scratch.path(), second, error));
    EXPECT_NE(second, folder) << "every unpacking gets a new folder";
}

TEST(UpdateArchive, HostileEntriesRejectTheWholeArchive) {
    const std::vector<std::pair<const char*, std::vector<ArchiveEntry>>> cases = {
        {"parent folder", {{"ok.txt", "x", 0}, {"../evil", "x", 0}}},
        {"parent folder deeper", {{"a/../../evil", "x", 0}}},
        {"absolute path", {{"/tmp/evil", "x", 0}}},
        {"symbolic link", {{"Corvane/link", "/etc/passwd", S_IFLNK | 0777}, {"Corvane/link/evil", "x", 0}}},
        {"device node", {{"dev", "", S_IFCHR | 0600}}},
    };
    for (const auto& [what, entries] : cases) {
        ScratchFolder scratch;
        const std::string parent = scratch / "downloads";
        std::filesystem::create_directories(parent + "/inner");
        const std::string archive = scratch / "hostile.zip";
        MakeZip(archive, entries);
        std::string folder = "unchanged";
        std::string error;
        EXPECT_FALSE(Util::UpdateArchive::Unpack(archive, parent + "/inner", folder, error)) << what;
        EXPECT_FALSE(error.empty()) << what;
        EXPECT_EQ(folder, "") << what;
        EXPECT_TRUE(std::filesystem::is_empty(parent + "/inner")) << what << ": nothing is left behind";
        EXPECT_FALSE(std::filesystem::exists(parent + "/evil")) << what;
    }

    ScratchFolder scratch;
    std::string folder;
    std::string error;
    ScratchFolder::write(scratch / "broken.zip", "PK not really");
    EXPECT_FALSE(Util::UpdateArchive::Unpack(scratch / "broken.zip", scratch.path(), folder, error));
    EXPECT_FALSE(Util::UpdateArchive::Unpack(scratch / "missing.zip", scratch.path(), folder, error));
}

TEST(UpdateArchive, ArchiveBeyondItsLimitsIsRejectedWhileUnpacking) {
    const std::string kilobyte(1024, 'z');
    struct Case {
        const char* what;
        std::vector<ArchiveEntry> entries;
        Util::UpdateArchive::Limits limits;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"at the byte limit", {{"a", kilobyte, 0}, {"b", kilobyte, 0}}, {2048, 10}, true},
        {"one byte over", {{"a", kilobyte, 0}, {"b", kilobyte + "z", 0}}, {2048, 10}, false},
        // Compresses to a few bytes: the declared sizes are not what counts, the unpacked bytes are.
        {"one entry over", {{"big", std::string(1 << 20, 0), 0}}, {1000, 10}, false},
        {"at the entry limit", {{"a", "", 0}, {"b", "", 0}}, {2048, 2}, true},
        {"one entry too many", {{"a", "", 0}, {"b", "", 0}, {"c", "", 0}}, {2048, 2}, false},
    };
    for (const Case& c : cases) {
        ScratchFolder scratch;
        const std::string parent = scratch / "unpacked";
        std::filesystem::create_directories(parent);
        MakeZip(scratch / "update.zip", c.entries);
        std::string folder, error;
        EXPECT_EQ(Util::UpdateArchive::Unpack(scratch / "update.zip", parent, folder, error, c.limits), c.accepted)
            << c.what << ": " << error;
        if (!c.accepted) {
            EXPECT_TRUE(std::filesystem::is_empty(parent)) << c.what << ": nothing is left behind";
        }
    }
}

class InstallUpdate : public ::testing::Test {
protected:
    void SetUp() override {
        const char* previous = std::getenv("XDG_RUNTIME_DIR");
        hadRuntime = previous != nullptr;
        oldRuntime = hadRuntime ? previous : "";
        setenv("XDG_RUNTIME_DIR", (scratch / "runtime").c_str(), 1);
        std::filesystem::create_directories(scratch / "runtime");
        appLog = std::make_unique<corvane::test::AppLogSession>(scratch.path());
    }
    void TearDown() override {
        appLog.reset();
        hadRuntime ? setenv("XDG_RUNTIME_DIR", oldRuntime.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
    }

    ScratchFolder scratch;
    std::unique_ptr<corvane::test::AppLogSession> appLog;
    bool hadRuntime = false;
    std::string oldRuntime;
};

TEST_F(InstallUpdate, AZipFromAFolderWithQuotesIsUnpackedPrivatelyAndStarted) {
    const std::string downloads = scratch / "my \"downloads\" 'here'";
    std::filesystem::create_directories(downloads);
    const std::string marker = scratch / "started";
    // Stored without execute permission: the install adds it.
    MakeZip(downloads + "/Corvane-2.0.zip", {{"Corvane/Corvane", MarkerScript(marker), S_IFREG | 0644}});

    Util::InstallUpdate(downloads + "/Corvane-2.0.zip", "Corvane");
    ASSERT_TRUE(WaitForFile(marker)) << ScratchFolder::read(scratch / "log.txt");
    std::vector<std::filesystem::path> unpacked;
    for (const auto& entry : std::filesystem::directory_iterator(scratch / "runtime/Corvane")) {
        unpacked.push_back(entry.path());
    }
    ASSERT_EQ(unpacked.size(), 1u);
    EXPECT_EQ(unpacked[0].filename().string().rfind("update-", 0), 0u);
    EXPECT_EQ(std::filesystem::directory_iterator(downloads)->path().filename(), "Corvane-2.0.zip")
        << "nothing is unpacked beside the download";
}

TEST_F(InstallUpdate, AHostileZipIsRefusedAndNothingStarts) {
    const std::string marker = scratch / "started";
    MakeZip(scratch / "evil.zip", {{"Corvane/Corvane", MarkerScript(marker), S_IFREG | 0755}, {"../x", "x", 0}});
    Util::InstallUpdate(scratch / "evil.zip", "Corvane");
    const std::string log = ScratchFolder::read(scratch / "log.txt");
    EXPECT_NE(log.find("Unable to unzip file " + (scratch / "evil.zip") + ": unsafe entry name \"../x\""),
              std::string::npos)
        << log;
    EXPECT_FALSE(std::filesystem::exists(marker));
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "runtime/Corvane"));

    MakeZip(scratch / "other.zip", {{"Other/Other", "x", S_IFREG | 0755}});
    Util::InstallUpdate(scratch / "other.zip", "Corvane");
    EXPECT_NE(ScratchFolder::read(scratch / "log.txt").find("Unable to chmod file "), std::string::npos);
}

}  // namespace

namespace {

// A system-wide install: the program's folder is on a read-only mount (root can write anything
// else). The mount lives in a mount namespace of this test process's own.
TEST(InstallUpdateSystemWide, AnInstallationThisUserCannotWriteIsRefusedWithAClearReason) {
    if (::geteuid() != 0) GTEST_SKIP() << "a read-only mount needs root";
    ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
    ScratchFolder scratch;
    const std::string installed = scratch / "usr/bin";
    std::filesystem::create_directories(installed);
    std::string refusal;
    EXPECT_TRUE(Util::CanUpdateInstallation(installed, refusal)) << refusal;

    ASSERT_EQ(::mount(installed.c_str(), installed.c_str(), nullptr, MS_BIND, nullptr), 0) << std::strerror(errno);
    ASSERT_EQ(::mount(nullptr, installed.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    EXPECT_FALSE(Util::CanUpdateInstallation(installed, refusal));
    EXPECT_EQ(refusal, "Unable to install the update: " + installed +
                           " is not writable by this user (Read-only file system); update Corvane with the system's "
                           "package manager\n");
    ::umount(installed.c_str());
}

}  // namespace
