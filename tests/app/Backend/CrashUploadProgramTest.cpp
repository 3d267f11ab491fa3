// The previous run's crash report and the user's consent, in the running program: the report is
// sent to the (loopback) S3 bucket only once the terms are accepted; a bucket that stops answering
// does not hold the program's quit, and one that answers or reads slowly still gets the report.

#include "common/app/OnlinePeerFixture.h"
#include "common/program/ProgramRigTest.h"
#include "common/qt/EventLoop.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>

namespace {

using namespace corvane::test;
using namespace std::chrono_literals;

class CrashUploadProgramTest : public ProgramWithoutBusesTest {
protected:
    static constexpr const char* kKeyId = "AKIDTESTONLY";
    static constexpr const char* kSecret = "test-only-secret";

    void SetUp() override {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "the sanitizer runtime owns the crash signals";
#endif
        ProgramWithoutBusesTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const std::string pki = OnlinePkiDir();
        ASSERT_FALSE(pki.empty()) << "the test PKI could not be made";
        // Made inside the test's network namespace, where the program reaches it.
        peer = MakeOnlinePeer(pki, kKeyId, kSecret);
        SetEnv("CORVANE_S3_ENDPOINT", "http://127.0.0.1:" + std::to_string(peer->S3Port()));
        SetEnv("CORVANE_S3_ACCESS_KEY_ID", kKeyId);
        SetEnv("CORVANE_S3_SECRET_ACCESS_KEY", kSecret);
    }

    // Starts the program and waits for the end of its main initialisation (the remote control
    // listens then).
    void Run(bool accepted) {
        termsAccepted = accepted;
        ASSERT_TRUE(StartProgram());
        RemoteClient client;
        ASSERT_TRUE(Connect(client)) << ProgramOutput();
    }

    void EditConfiguration(rapidjson::Document& config) override {
        config["App"]["Agreement"].SetBool(termsAccepted);
    }

    // A run that crashes, then a run with the terms accepted whose bucket answers at `pace`.
    void RunAfterACrash(corvane::peer::OnlinePeer::Pace pace) {
        Run(false);
        ASSERT_EQ(program.Stop(SIGSEGV), 128 + SIGSEGV) << ProgramOutput();
        peer->SetS3Pace(pace);
        Run(true);
    }

    std::vector<std::string> PendingReports() const {
        std::vector<std::string> reports;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(DataFolder() + "/crashes/pending", error)) {
            reports.push_back(entry.path().filename().string());
        }
        return reports;
    }

    std::unique_ptr<corvane::peer::OnlinePeer> peer;
    bool termsAccepted = true;
};

}  // namespace

TEST_F(CrashUploadProgramTest, ReportWaitsForTheTermsAndIsUploadedOnceTheyAreAccepted) {
    // A run that crashes before the terms were accepted.
    Run(false);
    ASSERT_EQ(program.Stop(SIGSEGV), 128 + SIGSEGV) << ProgramOutput();

    // The next run, still without consent: the report is kept, and nothing reaches the bucket.
    Run(false);
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] { return ProgramLog().find("Crash dump upload waits for the terms to be accepted") != std::string::npos; },
        30s))
        << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
    EXPECT_TRUE(peer->Requests("/").empty()) << peer->Requests("/").front().target;
    ASSERT_EQ(PendingReports().size(), 1u);

    // Accepted: the report held back is uploaded, then removed.
    Run(true);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return ProgramLog().find("Crash dump uploaded: 1") != std::string::npos; },
                                       60s))
        << ProgramOutput() << "\nS3 refusal: " << peer->LastS3Refusal();
    const auto objects = peer->Objects();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_NE(objects[0].key.find(".zip"), std::string::npos) << objects[0].key;
    EXPECT_EQ(objects[0].body.compare(0, 2, "PK"), 0) << "the report is sent as a zip archive";
    // The program logs the upload first and removes the reports right after.
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return PendingReports().empty(); }, 10s));
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

// Reports that wait do not pile up (the newest few stay, readable by the user alone), and a report
// whose upload fails is deleted all the same: the next start does not try it again.
TEST_F(CrashUploadProgramTest, WaitingReportsAreFewAndPrivateAndAFailedUploadIsNotTriedAgain) {
    Run(false);
    ASSERT_EQ(program.Stop(SIGSEGV), 128 + SIGSEGV) << ProgramOutput();
    Run(false);
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
    const std::string pending = DataFolder() + "/crashes/pending/";
    ASSERT_EQ(PendingReports().size(), 1u);
    const std::string newest = PendingReports().front();
    // Earlier crashes that waited as well.
    const auto crashTime = std::filesystem::last_write_time(pending + newest);
    for (int i = 1; i <= 5; ++i) {
        const std::string older = pending + "00000000-0000-0000-0000-00000000000" + std::to_string(i) + ".crash";
        std::filesystem::copy_file(pending + newest, older);
        std::filesystem::permissions(older, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
        std::filesystem::last_write_time(older, crashTime - std::chrono::hours(i));
    }

    // A start still without the terms keeps the newest three, readable by the user alone.
    Run(false);
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] { return ProgramLog().find("Crash dump upload waits for the terms to be accepted") != std::string::npos; },
        30s))
        << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
    const auto kept = PendingReports();
    EXPECT_EQ(kept.size(), 3u);
    EXPECT_NE(std::find(kept.begin(), kept.end(), newest), kept.end()) << "the newest report is kept";
    for (const std::string& name : kept) {
        const auto mode = std::filesystem::status(pending + name).permissions();
        EXPECT_EQ(mode, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write) << name;
    }

    // Accepted, but the bucket cannot be reached: the reports are deleted anyway.
    SetEnv("CORVANE_S3_ENDPOINT", "http://127.0.0.1:9");
    Run(true);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return ProgramLog().find("Crash dump uploaded: 0") != std::string::npos; },
                                       60s))
        << ProgramOutput();
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return PendingReports().empty(); }, 10s));
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();

    // The next start with the bucket back has nothing to send, and says only that.
    SetEnv("CORVANE_S3_ENDPOINT", "http://127.0.0.1:" + std::to_string(peer->S3Port()));
    Run(true);
    ASSERT_TRUE(WaitForLog("No crash dump to upload", 60s)) << ProgramOutput();
    // The log goes on from the earlier runs: the failed upload's line stays the only one (a line
    // would follow within a tick of the program's pump).
    EXPECT_FALSE(WaitForLog("Crash dump uploaded: ", 1s, 2)) << ProgramOutput();
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
    EXPECT_TRUE(peer->Objects().empty());
    EXPECT_TRUE(peer->Requests("/").empty());
}

// A bucket that takes the upload and never answers: a quit while the upload waits ends the program
// within seconds, and the report cut short waits for the next start, which sends it.
TEST_F(CrashUploadProgramTest, AQuitDoesNotWaitForABucketThatNeverAnswers) {
    ASSERT_NO_FATAL_FAILURE(RunAfterACrash(corvane::peer::OnlinePeer::Pace::Never));
    ASSERT_TRUE(WaitForLog("Uploading crash dump", 60s)) << ProgramOutput();
    ASSERT_TRUE(peer->WaitForRequests("/", 1, 30s)) << ProgramOutput();

    const auto asked = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(program.Pid(), SIGTERM), 0);
    const auto exitCode = program.WaitForExit(20s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked);
    std::printf("the program ended %lld ms after SIGTERM\n", static_cast<long long>(took.count()));
    ASSERT_TRUE(exitCode.has_value()) << "still running 20 s after SIGTERM\n" << ProgramOutput();
    EXPECT_EQ(*exitCode, 0) << ProgramOutput();
    EXPECT_LT(took, 10s);

    ASSERT_EQ(PendingReports().size(), 1u);
    EXPECT_EQ(ProgramLog().find("Crash dump uploaded: "), std::string::npos) << "the quit is not an outcome";
    peer->SetS3Pace(corvane::peer::OnlinePeer::Pace::Prompt);
    Run(true);
    ASSERT_TRUE(WaitForLog("Crash dump uploaded: ", 60s)) << ProgramOutput();
    EXPECT_NE(ProgramLog().find("Crash dump uploaded: 1"), std::string::npos) << ProgramOutput();
    EXPECT_EQ(peer->Objects().size(), 1u);
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return PendingReports().empty(); }, 10s));
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

// A bucket that reads the report slowly (at 1 KB/s): the report waits in the connection's buffers,
// so the upload seems to stand still for many seconds, yet it moves, and the bucket takes all of it.
// The outcome is logged once the bucket has answered, and only then is the report deleted.
TEST_F(CrashUploadProgramTest, ABucketThatDrainsSlowlyGetsTheWholeReport) {
    ASSERT_NO_FATAL_FAILURE(RunAfterACrash(corvane::peer::OnlinePeer::Pace::Drain));
    ASSERT_TRUE(WaitForLog("Uploading crash dump", 60s)) << ProgramOutput();
    const auto uploading = std::chrono::steady_clock::now();
    bool goneBeforeTheOutcome = false;
    ASSERT_TRUE(TestQt::RunEventsUntil(
        [&] {
            // The reports first: the program logs the outcome before it deletes them.
            const bool pending = !PendingReports().empty();
            const bool logged = ProgramLog().find("Crash dump uploaded: ") != std::string::npos;
            goneBeforeTheOutcome = goneBeforeTheOutcome || (!pending && !logged);
            return logged;
        },
        45s))
        << ProgramOutput();
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - uploading);
    const auto objects = peer->Objects();
    const size_t size = objects.empty() ? 0 : objects[0].body.size();
    std::printf("the upload of %zu bytes at %d B/s ended %lld ms after it began\n", size, peer->kDrainBytesPerSecond,
                static_cast<long long>(took.count()));
    EXPECT_NE(ProgramLog().find("Crash dump uploaded: 1"), std::string::npos) << ProgramOutput();
    EXPECT_EQ(ProgramLog().find("Crash dump uploaded: 0"), std::string::npos) << ProgramOutput();
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(objects[0].body.compare(0, 2, "PK"), 0) << "the report is sent as a zip archive";
    // Large enough to seem to stand still for more than ten seconds at that pace.
    EXPECT_GT(size, static_cast<size_t>(10 * peer->kDrainBytesPerSecond));
    EXPECT_FALSE(goneBeforeTheOutcome) << "the report was deleted before the upload's outcome";
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return PendingReports().empty(); }, 10s));
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}

// A bucket that answers slowly, a byte every half second for longer than ten seconds: the upload
// goes on and the report arrives.
TEST_F(CrashUploadProgramTest, ASlowButMovingUploadCompletes) {
    ASSERT_NO_FATAL_FAILURE(RunAfterACrash(corvane::peer::OnlinePeer::Pace::Trickle));
    ASSERT_TRUE(WaitForLog("Crash dump uploaded: ", 60s + std::chrono::seconds(peer->kTrickleSeconds)))
        << ProgramOutput();
    EXPECT_NE(ProgramLog().find("Crash dump uploaded: 1"), std::string::npos) << ProgramOutput();
    EXPECT_EQ(peer->Objects().size(), 1u);
    EXPECT_EQ(program.Stop(), 0) << ProgramOutput();
}
