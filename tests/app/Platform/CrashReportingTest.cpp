#include "Source/Platform/CrashReportDatabase.h"
#include "Source/Platform/CrashReporting.h"
#include "Source/Platform/CrashSignalHandler.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/SignalAlternateStack.h"
#include "common/files/ScratchFolder.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

namespace Util {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerOwnsSignals = true;
#else
constexpr bool kSanitizerOwnsSignals = false;
#endif

constexpr const char* kVictimKind = "CORVANE_CRASH_VICTIM";
constexpr const char* kVictimFolder = "CORVANE_CRASH_FOLDER";

// FNV-1a; the program passes the configuration file's hash instead.
uint64_t TestHash(const char* data, std::size_t length) {
    uint64_t hash = 1469598103934665603ull;
    for (std::size_t i = 0; i < length; ++i) {
        hash = (hash ^ static_cast<unsigned char>(data[i])) * 1099511628211ull;
    }
    return hash;
}

uint64_t TestHash(const std::string& text) {
    return TestHash(text.data(), text.size());
}

// The victim's crash callback: writes what it was given to "<folder>/delivered" with the calls a
// signal handler may make (signal, hash, reason, extra, then the lines, one per line).
char gDeliveredPath[1024];

void WriteText(int fd, const char* text) {
    const std::size_t length = std::strlen(text);
    if (write(fd, text, length) != static_cast<ssize_t>(length)) {
        return;
    }
}

void WriteNumber(int fd, unsigned long long value) {
    char digits[24];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value != 0);
    char text[24];
    for (int i = 0; i < count; ++i) {
        text[i] = digits[count - 1 - i];
    }
    text[count] = '\0';
    WriteText(fd, text);
}

int DeliverInHandler(char** lines, int count, uint64_t hash, int signalNumber, void* context, const char* reason,
                     const char* extra) {
    const int fd = open(gDeliveredPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return 0;
    }
    WriteNumber(fd, static_cast<unsigned>(signalNumber));
    WriteText(fd, "\n");
    WriteNumber(fd, hash);
    WriteText(fd, context == nullptr ? "\nnull context\n" : "\ncontext\n");
    WriteText(fd, reason != nullptr ? reason : "<null>");
    WriteText(fd, "\n");
    WriteText(fd, extra != nullptr ? extra : "<null>");
    WriteText(fd, "\n");
    for (int i = 0; i < count; ++i) {
        WriteText(fd, lines[i]);
        WriteText(fd, "\n");
    }
    close(fd);
    return 0;
}

int* volatile gNowhere = nullptr;

__attribute__((noinline)) void WriteThroughNull() {
    *gNowhere = 1;
}

volatile bool gKeepRecursing = true;

__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    return gKeepRecursing ? Recurse(depth + 1) + frame[0] : frame[0];
}

// The crashing program: started as a child of the tests below with the kind of crash to make.
TEST(CrashVictim, DISABLED_Crash) {
    const char* kind = std::getenv(kVictimKind);
    const char* folder = std::getenv(kVictimFolder);
    ASSERT_NE(kind, nullptr);
    ASSERT_NE(folder, nullptr);
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    SetAppDataFolderOverride(folder);
    SetCrashSignatureHash(TestHash);
    std::snprintf(gDeliveredPath, sizeof(gDeliveredPath), "%s/delivered", folder);
    StartCrashReporter(DeliverInHandler);
    SetCrashReason("boom");

    const std::string crash = kind;
    if (crash == "thread-null") {
        std::thread([] { WriteThroughNull(); }).join();
    } else if (crash == "thread-overflow") {
        std::thread([] { Recurse(0); }).join();
    } else if (crash == "abort") {
        std::abort();
    } else if (crash == "interrupt") {
        std::raise(SIGINT);
    } else if (crash == "terminate") {
        std::raise(SIGTERM);
    }
    FAIL() << "still alive after " << crash;
}

// The report folder and the reporter's operations on it, without crashing anything.
class CrashReportFolder : public ::testing::Test {
protected:
    void TearDown() override {
        CrashSignalHandler::Uninstall();
        SetAppDataFolderOverride("");
    }

    // Runs the victim and returns its exit code (128 + signal when killed).
    int RunVictim(const std::string& kind) {
        setenv(kVictimKind, kind.c_str(), 1);
        setenv(kVictimFolder, mFolder.path().c_str(), 1);
        const auto result = corvane::test::ChildProcess::run(
            {"/proc/self/exe", "--gtest_filter=CrashVictim.DISABLED_Crash", "--gtest_also_run_disabled_tests"});
        unsetenv(kVictimKind);
        unsetenv(kVictimFolder);
        return result.exit_code;
    }

    std::string CrashFolder() const { return mFolder.path() + "/crashes"; }

    // Runs a crashing victim and reads back the one crash it left.
    std::optional<CrashReportDatabase::RecoveredCrash> CrashOnce(const std::string& kind, int expectedSignal) {
        EXPECT_EQ(RunVictim(kind), 128 + expectedSignal);
        CrashReportDatabase database;
        EXPECT_TRUE(database.Open(CrashFolder()));
        auto crashes = database.RecoverNewCrashes([](const std::string& text) { return TestHash(text); });
        EXPECT_EQ(crashes.size(), 1u);
        if (crashes.size() != 1u) {
            return std::nullopt;
        }
        EXPECT_FALSE(crashes[0].symbolLines.empty());
        return std::move(crashes[0]);
    }

    std::size_t FilesIn(const std::string& folder) const {
        std::error_code error;
        std::size_t count = 0;
        for (auto it = std::filesystem::directory_iterator(folder, error); !error && it != std::filesystem::directory_iterator(); ++it) {
            ++count;
        }
        return count;
    }

    corvane::test::ScratchFolder mFolder;
};

// Crashing children; the sanitizer runtimes keep the crash signals to themselves.
class CrashReporting : public CrashReportFolder {
protected:
    void SetUp() override {
        if (kSanitizerOwnsSignals) {
            GTEST_SKIP() << "the sanitizer runtime owns the crash signals";
        }
    }
};

TEST_F(CrashReporting, SameCrashTwiceHasTheSameSignature) {
    for (const std::string kind : {"thread-null", "abort"}) {
        SCOPED_TRACE(kind);
        const int expectedSignal = kind == "abort" ? SIGABRT : SIGSEGV;
        const auto first = CrashOnce(kind, expectedSignal);
        const auto second = CrashOnce(kind, expectedSignal);
        ASSERT_TRUE(first && second);
        for (const auto* crash : {&*first, &*second}) {
            EXPECT_EQ(crash->report.signalNumber, expectedSignal);
            EXPECT_EQ(crash->report.reason, "boom");
            EXPECT_TRUE(std::filesystem::exists(crash->filePath));
        }
        const std::string signature = CrashReport::SignatureText(first->symbolLines);
        EXPECT_NE(signature.find("app_tests+ "), std::string::npos) << signature;
        EXPECT_EQ(signature, CrashReport::SignatureText(second->symbolLines));
        EXPECT_EQ(first->signatureHash, TestHash(signature));
        EXPECT_EQ(first->signatureHash, second->signatureHash);
        EXPECT_EQ(FilesIn(CrashFolder() + "/new"), 0u);
    }
}

TEST_F(CrashReporting, NullDereferenceAndAbortHaveDifferentSignatures) {
    const auto nullDereference = CrashOnce("thread-null", SIGSEGV);
    const auto abort = CrashOnce("abort", SIGABRT);
    ASSERT_TRUE(nullDereference && abort);
    EXPECT_NE(nullDereference->signatureHash, abort->signatureHash);
}

TEST_F(CrashReporting, StackOverflowInAThreadIsReportedFromItsAlternateStack) {
    const auto crash = CrashOnce("thread-overflow", SIGSEGV);
    ASSERT_TRUE(crash);
    EXPECT_EQ(crash->symbolLines.size(), 40u);
}

TEST_F(CrashReporting, InterruptAndTerminateQuitWithoutAReport) {
    EXPECT_EQ(RunVictim("interrupt"), 128 + SIGINT);
    EXPECT_EQ(RunVictim("terminate"), 128 + SIGTERM);
    EXPECT_EQ(FilesIn(CrashFolder() + "/new"), 0u);
    EXPECT_EQ(FilesIn(CrashFolder() + "/pending"), 0u);
}

int IgnoreCrash(char**, int, uint64_t, int, void*, const char*, const char*) {
    return 0;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST_F(CrashReporting, CrashReachesTheCallbackInsideTheHandlerAndIsPendingAtTheNextStart) {
    ASSERT_EQ(RunVictim("thread-null"), 128 + SIGSEGV);

    // What the handler handed over: the same lines and signature as the report read back later.
    const auto delivered = Lines(corvane::test::ScratchFolder::read(mFolder / "delivered"));
    ASSERT_GE(delivered.size(), 6u);
    EXPECT_EQ(delivered[0], std::to_string(SIGSEGV));
    EXPECT_EQ(delivered[2], "null context");
    EXPECT_EQ(delivered[3], "boom");
    EXPECT_EQ(delivered[4], "");
    const std::vector<std::string> handlerLines(delivered.begin() + 5, delivered.end());
    EXPECT_EQ(delivered[1], std::to_string(TestHash(CrashReport::SignatureText(handlerLines))));
    EXPECT_NE(handlerLines[0].find("app_tests"), std::string::npos) << handlerLines[0];

    SetAppDataFolderOverride(mFolder.path());
    SetCrashSignatureHash(TestHash);
    StartCrashReporter(IgnoreCrash);
    EXPECT_TRUE(HasSignalAlternateStack());
    const std::string report = GetPendingCrashReport();
    ASSERT_FALSE(report.empty());
    const std::string text = corvane::test::ScratchFolder::read(report);
    EXPECT_NE(text.find("Signal: 11\n"), std::string::npos);
    EXPECT_NE(text.find("Reason: boom\n"), std::string::npos);
    EXPECT_NE(text.find("Signature: " + delivered[1] + "\n"), std::string::npos) << text;
    for (const std::string& line : handlerLines) {
        EXPECT_NE(text.find(line + "\n"), std::string::npos) << line;
    }

    // A second start finds nothing new; the report stays pending until deleted.
    StartCrashReporter(IgnoreCrash);
    EXPECT_EQ(GetPendingCrashReport(), report);
    DeletePendingCrashReports();
    EXPECT_EQ(GetPendingCrashReport(), "");
    EXPECT_EQ(FilesIn(CrashFolder() + "/pending"), 0u);
}

TEST_F(CrashReportFolder, PendingReportIsTheNewestOfSeveral) {
    SetAppDataFolderOverride(mFolder.path());
    StartCrashReporter(IgnoreCrash);
    EXPECT_EQ(GetPendingCrashReport(), "");

    const std::string pending = CrashFolder() + "/pending/";
    const auto now = std::filesystem::file_time_type::clock::now();
    const std::pair<const char*, int> reports[] = {{"older", -300}, {"newest", -10}, {"oldest", -900}};
    for (const auto& [name, age] : reports) {
        corvane::test::ScratchFolder::write(pending + name + ".crash", name);
        std::filesystem::last_write_time(pending + name + ".crash", now + std::chrono::seconds(age));
    }
    EXPECT_EQ(GetPendingCrashReport(), pending + "newest.crash");
    DeletePendingCrashReports();
    EXPECT_EQ(FilesIn(pending), 0u);
}

TEST_F(CrashReportFolder, UnusableDataFolderLeavesNoDatabase) {
    const std::string blocker = mFolder / "file";
    corvane::test::ScratchFolder::write(blocker, "not a folder");
    SetAppDataFolderOverride(blocker);
    StartCrashReporter(IgnoreCrash);
    EXPECT_EQ(GetPendingCrashReport(), "");
    DeletePendingCrashReports();  // nothing to do, nothing breaks
}

TEST(CrashSignature, ImageNameAndOffsetOfEachLine) {
    const std::vector<std::string> lines = {
        "0   Corvane                        0x00000001000a1b2c _ZN4Util3RunEv + 44",
        "1   libsystem_c.dylib   0x00007fff2039a411 abort + 127",
        "2   lonely",              // no image field: contributes nothing
        "3   app_tests 0x1 + 4096",
    };
    EXPECT_EQ(CrashReport::SignatureText(lines), "Corvane+ 44libsystem_c.dylib+ 127app_tests+ 4096");
    EXPECT_EQ(CrashReport::SignatureText({}), "");
}

TEST(CrashSignature, RawReportGivesModuleOffsetsIndependentOfLoadAddress) {
    const std::string raw =
        "signal 11\ncode 1\naddress 0x0\ntime 1700000000\nreason 4\nboom\n"
        "pc 0x55d0c0001234\npc 0x7f0000010010\npc 0x42\nmaps\n"
        "55d0c0000000-55d0c0002000 r-xp 00001000 08:01 1234 /opt/Corvane/bin/Corvane\n"
        "7f0000000000-7f0000100000 r-xp 00028000 08:01 99 /usr/lib/x86_64-linux-gnu/libc.so.6\n";
    const auto report = CrashReport::ParseRaw(raw);
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(report->signalNumber, 11);
    EXPECT_EQ(report->reason, "boom");
    EXPECT_EQ(report->time, 1700000000);
    const auto lines = report->SymbolLines();
    ASSERT_EQ(lines.size(), 3u);
    // 0x1234 + file offset 0x1000 = 8756; 0x10010 + 0x28000 = 229392
    EXPECT_EQ(CrashReport::SignatureText(lines), "Corvane+ 8756libc.so.6+ 229392?+ 66");

    EXPECT_FALSE(CrashReport::ParseRaw("not a report").has_value());
    EXPECT_FALSE(CrashReport::ParseRaw("signal 11\ncode 1\naddress 0x0\ntime 1\nreason 99\nshort\n").has_value());
}

TEST(SignalAlternateStack, EveryStartedThreadHasOne) {
    if (kSanitizerOwnsSignals) {
        GTEST_SKIP() << "the sanitizer runtime owns thread creation";
    }
    bool threadHasStack = false;
    std::thread([&] { threadHasStack = HasSignalAlternateStack(); }).join();
    EXPECT_TRUE(threadHasStack);
}

}  // namespace
}  // namespace Util
