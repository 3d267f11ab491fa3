#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Analytics/CrashMarker.h"
#include "Source/Config/ConfigHash.h"
#include "Source/Platform/CrashReport.h"
#include "Source/Platform/CrashReporting.h"
#include "Source/UI/App/ProgramEntry.h"
#include "common/app/OnlinePeerFixture.h"
#include "common/sim/ChildProcess.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <thread>

namespace {

using corvane::test::OnlinePeerTest;
using corvane::test::ScratchFolder;
using namespace std::chrono_literals;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerOwnsSignals = true;
#else
constexpr bool kSanitizerOwnsSignals = false;
#endif

constexpr uint64_t kCrashedSession = 1765000000123;
constexpr uint64_t kCrashedLastEvent = 1765000004567;

int* volatile gNowhere = nullptr;

__attribute__((noinline)) void WriteThroughNull() {
    *gNowhere = 7;
}

// The crashing program: starts crash reporting the way the program entry does, with a run's
// session and last event time, then dereferences null on a thread of its own.
TEST(ProgramCrashVictim, DISABLED_Crash) {
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    Analytics::InstallCrashHandler();
    Analytics::g_sessionId = kCrashedSession;
    Analytics::g_lastEventTime = kCrashedLastEvent;
    Corvane::StartCrashReporting();
    Util::SetCrashReason("worker gave up");
    std::thread([] { WriteThroughNull(); }).join();
    FAIL() << "still alive";
}

class CrashHookTest : public OnlinePeerTest {
protected:
    void SetUp() override {
        if (kSanitizerOwnsSignals) {
            GTEST_SKIP() << "the sanitizer runtime owns the crash signals";
        }
        OnlinePeerTest::SetUp();
    }

    std::string DataFolder() const { return scratch / "data/Corvane"; }
};

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

// The whole road of a crash: the fatal-signal handler calls the program's crash callback, which
// writes the marker with the crashed run's session; the next start reports it once.
TEST_F(CrashHookTest, CrashMarkerIsWrittenInsideTheSignalHandlerAndReportedAtTheNextStart) {
    const auto victim = corvane::test::ChildProcess::run(
        {"/proc/self/exe", "--gtest_filter=ProgramCrashVictim.DISABLED_Crash", "--gtest_also_run_disabled_tests"});
    ASSERT_EQ(victim.exit_code, 128 + SIGSEGV) << victim.output;

    const std::string marker = DataFolder() + "/crash";
    struct stat info {};
    ASSERT_EQ(::stat(marker.c_str(), &info), 0) << "no crash marker";
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    Analytics::AnalyticsSettings settings;
    settings.ingestionHost = "127.0.0.1:" + std::to_string(peer->HttpsPort());
    settings.apiKey = "0123456789abcdef0123456789abcdef";
    settings.roots = {ScratchFolder::read(pki + "/root-p256.pem")};
    settings.commonName = "localhost";
    Analytics::AnalyticsHost host;
    host.loadDeviceId = [] { return std::string("device"); };
    auto client = std::make_unique<Analytics::AnalyticsClient>(host, true, Analytics::AnalyticsIdentity{"linux", "12", "English"},
                                                                settings, "2.5.0.7");
    EXPECT_FALSE(std::filesystem::exists(marker));
    ASSERT_TRUE(peer->WaitForRequests("/2/httpapi", 1, 10s));
    rapidjson::Document body;
    body.Parse(peer->AnalyticsBodies(true)[0].c_str());
    ASSERT_TRUE(body.IsObject());
    const auto& event = body["events"][0];
    EXPECT_STREQ(event["event_type"].GetString(), "exception_unhandled");
    EXPECT_EQ(event["session_id"].GetString(), std::to_string(kCrashedSession));
    EXPECT_EQ(event["time"].GetInt64(), static_cast<int64_t>(kCrashedLastEvent));

    const auto& properties = event["event_properties"];
    const std::string trace = std::string(properties["trace"].GetString()) + properties["trace_2"].GetString() +
                              properties["trace_3"].GetString();
    ASSERT_LT(trace.size(), 3072u) << "the report was cut";
    const std::string header = "sig: 11\nbase address: 0\nworker gave up\n";
    ASSERT_EQ(trace.compare(0, header.size(), header), 0) << trace;
    // The frames are module offsets, the first in this binary's crashing function; the signature
    // is the program's hash over them, as the pending report of the next start has it.
    const std::vector<std::string> frames = Lines(trace.substr(header.size()));
    ASSERT_FALSE(frames.empty());
    EXPECT_NE(frames[0].find("app_tests"), std::string::npos) << frames[0];
    EXPECT_NE(frames[0].find(" + "), std::string::npos) << frames[0];
    EXPECT_EQ(client->GetCrashSignature(), Corvane::Config::ConfigHash(Util::CrashReport::SignatureText(frames)));
    EXPECT_EQ(properties["trace_hash"].GetString(), std::to_string(client->GetCrashSignature()));
}
