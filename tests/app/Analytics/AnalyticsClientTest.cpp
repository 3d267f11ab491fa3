#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Analytics/CrashMarker.h"
#include "common/app/OnlinePeerFixture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

namespace {

using corvane::test::OnlinePeerTest;
using corvane::test::ScratchFolder;
using namespace std::chrono_literals;

constexpr const char* kApiKey = "0123456789abcdef0123456789abcdef";

struct Posted {
    std::string apiKey;
    std::vector<std::string> types;
    std::vector<std::string> insertIds;
    std::vector<int64_t> times;
    std::vector<std::string> sessions;
    rapidjson::Document document;
};

Posted Parse(const std::string& body) {
    Posted posted;
    posted.document.Parse(body.c_str());
    EXPECT_FALSE(posted.document.HasParseError()) << body;
    if (posted.document.HasParseError()) return posted;
    posted.apiKey = posted.document["api_key"].GetString();
    for (const auto& event : posted.document["events"].GetArray()) {
        posted.types.push_back(event["event_type"].GetString());
        posted.insertIds.push_back(event["insert_id"].GetString());
        posted.times.push_back(event["time"].GetInt64());
        posted.sessions.push_back(event["session_id"].GetString());
    }
    return posted;
}

class AnalyticsClientTest : public OnlinePeerTest {
protected:
    void SetUp() override {
        OnlinePeerTest::SetUp();
        if (HasFatalFailure()) return;
        std::filesystem::create_directories(DataFolder());
        host.loadDeviceId = [this] { return storedId; };
        host.storeDeviceId = [this](const std::string& id) { storedId = id; };
    }
    std::string DataFolder() const { return scratch / "data/Corvane"; }
    Analytics::AnalyticsSettings Settings(std::chrono::milliseconds backOff = 10s) const {
        Analytics::AnalyticsSettings settings;
        settings.ingestionHost = "127.0.0.1:" + std::to_string(peer->HttpsPort());
        settings.apiKey = kApiKey;
        settings.roots = {ScratchFolder::read(pki + "/root-p256.pem")};
        settings.commonName = "localhost";
        settings.backOff = backOff;
        return settings;
    }
    std::unique_ptr<Analytics::AnalyticsClient> MakeClient(bool agreement, std::chrono::milliseconds backOff = 10s) {
        return std::make_unique<Analytics::AnalyticsClient>(host, agreement, Analytics::AnalyticsIdentity{"linux", "12", "English"},
                                                            Settings(backOff), "2.5.0.7");
    }

    Analytics::AnalyticsHost host;
    std::string storedId = "stored-device";
};

TEST_F(AnalyticsClientTest, NothingIsSentBeforeAgreementThenOneBatchOldestFirst) {
    auto client = MakeClient(false);
    client->TrackEvent(36);
    client->TrackEvent(37);
    client->TrackEvent(17, {"games"});
    EXPECT_FALSE(peer->WaitForRequests("/2/httpapi", 1, 300ms));
    EXPECT_EQ(client->QueuedEvents(), 3u);

    client->Flush();
    ASSERT_TRUE(peer->WaitForRequests("/2/httpapi", 1, 10s));
    const auto request = peer->Requests("/2/httpapi")[0];
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.body.rfind(std::string("{\"api_key\":\"") + kApiKey + "\",\"events\":[{\"event_type\":", 0), 0u);
    const Posted posted = Parse(request.body);
    EXPECT_EQ(posted.types, (std::vector<std::string>{"nav_daily_scenes", "nav_daily_games", "syncing_start_request"}));
    EXPECT_LT(posted.times[0], posted.times[1]);
    EXPECT_LT(posted.times[1], posted.times[2]);
    EXPECT_EQ(posted.sessions[0], std::to_string(client->GetSessionId()));
    EXPECT_EQ(posted.insertIds[2], "stored-device-syncing_start_request-" + std::to_string(posted.times[2]));
    EXPECT_EQ(std::string(posted.document["events"][0]["ip"].GetString()), "$remote");
    EXPECT_FALSE(posted.document["events"][0].HasMember("groups"));
}

TEST_F(AnalyticsClientTest, FailedPostsAreRetriedUnchangedUntilThePeerRecovers) {
    peer->FailAnalyticsPosts(2, 500);
    auto client = MakeClient(true, 100ms);
    client->TrackEvent(96);
    ASSERT_TRUE(peer->WaitForRequests("/2/httpapi", 3, 10s));
    const auto bodies = peer->AnalyticsBodies(false);
    EXPECT_EQ(bodies[0], bodies[1]);
    EXPECT_EQ(bodies[1], bodies[2]) << "a retried batch must carry the same insert ids";
    EXPECT_EQ(peer->AnalyticsBodies(true).size(), 1u);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (client->QueuedEvents() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
    EXPECT_EQ(client->QueuedEvents(), 0u);
    EXPECT_FALSE(peer->WaitForRequests("/2/httpapi", 4, 300ms)) << "a delivered batch is not sent again";
}

TEST_F(AnalyticsClientTest, NewEventEndsTheBackOffAndJoinsTheFailedBatch) {
    peer->FailAnalyticsPosts(1, 503);
    auto client = MakeClient(true, 60s);
    client->TrackEvent(96);
    ASSERT_TRUE(peer->WaitForRequests("/2/httpapi", 1, 10s));
    client->TrackEvent(97);
    ASSERT_TRUE(peer->WaitForRequests("/2/httpapi", 2, 10s));
    const Posted second = Parse(peer->AnalyticsBodies(false)[1]);
    EXPECT_EQ(second.types, (std::vector<std::string>{"network_connected", "network_disconnected"}));
}

TEST_F(AnalyticsClientTest, DestroyingTheClientDuringAHangingPostReturnsPromptly) {
    peer->HoldAnalyticsPosts(true);
    auto client = MakeClient(true);
    client->TrackEvent(1);
    ASSERT_TRUE(peer->WaitForHeldPosts(1, 10s));
    const auto start = std::chrono::steady_clock::now();
    client.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    peer->HoldAnalyticsPosts(false);
}

// A service that answers only after 20 s of silence still takes the batch: the post waits for its
// answer instead of giving up and sending the same events again.
TEST_F(AnalyticsClientTest, APostAnsweredLateIsDeliveredOnce) {
    constexpr auto kAnswerAfter = 20s;
    peer->SetLateDelay(kAnswerAfter);
    peer->SetServicePace(corvane::peer::OnlinePeer::Pace::Late);
    auto client = MakeClient(true, 100ms);
    client->TrackEvent(96);
    const auto deadline = std::chrono::steady_clock::now() + kAnswerAfter + 20s;
    while (client->QueuedEvents() != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_EQ(client->QueuedEvents(), 0u) << "the batch was not delivered";
    EXPECT_EQ(peer->AnalyticsBodies(false).size(), 1u) << "the batch was sent more than once";
}

TEST_F(AnalyticsClientTest, ExitMarkerCarriesTheRunsExitToTheNextStart) {
    uint64_t firstSession = 0;
    {
        auto client = MakeClient(false);
        firstSession = client->GetSessionId();
        client->TrackEvent(5);
        EXPECT_EQ(client->QueuedEvents(), 0u);
    }
    const std::string marker = ScratchFolder::read(DataFolder() + "/.exit");
    rapidjson::Document document;
    document.Parse(marker.c_str());
    ASSERT_TRUE(document.IsObject()) << marker;
    EXPECT_EQ(marker.rfind("{\"time\":", 0), 0u);
    EXPECT_EQ(document["session_id"].GetUint64(), firstSession);

    auto next = MakeClient(true);
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "/.exit"));
    ASSERT_TRUE(peer->WaitForRequests("/2/httpapi", 1, 10s));
    const Posted posted = Parse(peer->AnalyticsBodies(true)[0]);
    ASSERT_EQ(posted.types, std::vector<std::string>{"application_exited"});
    EXPECT_EQ(posted.sessions[0], std::to_string(firstSession));
    EXPECT_EQ(posted.times[0], document["time"].GetInt64());
}

// The marker is replaced whole: when the new one cannot be written (here the file-size limit stands
// for a full disk) the previous one stays as it was instead of being left cut or empty.
TEST_F(AnalyticsClientTest, AnExitMarkerThatCannotBeWrittenLeavesThePreviousOne) {
    auto client = MakeClient(false);
    const std::string previous = "{\"time\":1700000000000,\"session_id\":7}";
    ScratchFolder::write(DataFolder() + "/.exit", previous);

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 8;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    client->TrackEvent(5);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(ScratchFolder::read(DataFolder() + "/.exit"), previous);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(DataFolder()), {}), 1) << "no temporary file is left";
    client->TrackEvent(5);
    EXPECT_NE(ScratchFolder::read(DataFolder() + "/.exit"), previous);
    struct stat status {};
    ASSERT_EQ(::stat((DataFolder() + "/.exit").c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

TEST_F(AnalyticsClientTest, MalformedExitMarkersAreDeletedWithoutAnEvent) {
    for (const std::string text : {"", "{", R"({"time":1,"session_id":-2})", R"({"time":1,"session_id":"3"})"}) {
        ScratchFolder::write(DataFolder() + "/.exit", text);
        auto client = MakeClient(false);
        EXPECT_EQ(client->QueuedEvents(), 0u) << text;
        EXPECT_FALSE(std::filesystem::exists(DataFolder() + "/.exit"));
    }
}

TEST_F(AnalyticsClientTest, CrashInAChildIsReportedAtTheNextStart) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Analytics::InstallCrashHandler();
        Analytics::g_sessionId = 4242;
        Analytics::g_lastEventTime = 1700000000999;
        struct sigaction action {};
        action.sa_handler = [](int signal) {
            static const char* const lines[] = {"0 app_tests 0x1234 main", "1 libc.so 0x99\n"};
            Analytics::CallCrashHook(lines, 2, 77, signal, 0, "", "");
            ::_exit(3);
        };
        ::sigaction(SIGSEGV, &action, nullptr);
        ::raise(SIGSEGV);
        ::_exit(4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 3);
    struct stat info {};
    ASSERT_EQ(::stat((DataFolder() + "/crash").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    auto client = MakeClient(true);
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "/crash"));
    EXPECT_EQ(client->GetCrashSignature(), 77u);
    ASSERT_TRUE(peer->WaitForRequests("/2/httpapi", 1, 10s));
    const Posted posted = Parse(peer->AnalyticsBodies(true)[0]);
    ASSERT_EQ(posted.types, std::vector<std::string>{"exception_unhandled"});
    const auto& properties = posted.document["events"][0]["event_properties"];
    EXPECT_STREQ(properties["trace"].GetString(), "sig: 11\nbase address: 0\n\n0 app_tests 0x1234 main\n1 libc.so 0x99\n");
    EXPECT_STREQ(properties["trace_2"].GetString(), "");
    EXPECT_STREQ(properties["trace_hash"].GetString(), "77");
    EXPECT_EQ(posted.sessions[0], "4242");
    EXPECT_EQ(posted.times[0], 1700000000999);
}

TEST_F(AnalyticsClientTest, LongCrashReportIsCutIntoThreePartsAndStaleMarkersAreDropped) {
    Analytics::InstallCrashHandler();
    const std::string line(5000 - 28, 'x');  // with the header lines the report has 5000 characters
    const char* lines[] = {line.c_str()};
    Analytics::g_sessionId = 0;
    Analytics::g_lastEventTime = 0;
    Analytics::RecordCrash(lines, 1, 5, 6, 0, "", "");
    {
        auto client = MakeClient(true);
        ASSERT_TRUE(peer->WaitForRequests("/2/httpapi", 1, 10s));
        const Posted posted = Parse(peer->AnalyticsBodies(true)[0]);
        const auto& properties = posted.document["events"][0]["event_properties"];
        EXPECT_EQ(properties["trace"].GetStringLength(), 1024u);
        EXPECT_EQ(properties["trace_2"].GetStringLength(), 1024u);
        EXPECT_EQ(properties["trace_3"].GetStringLength(), 1024u);
        // Recorded before any client existed: the current session.
        EXPECT_EQ(posted.sessions[0], std::to_string(client->GetSessionId()));
    }

    // Written by another version: deleted, not reported.
    Analytics::RecordCrash(lines, 1, 5, 6, 0, "", "");
    host.previousRunSameVersion = [] { return false; };
    EXPECT_EQ(MakeClient(false)->QueuedEvents(), 0u);
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "/crash"));

    // A dump path longer than the limit: deleted, not reported.
    host.previousRunSameVersion = nullptr;
    const std::string longPath(2000, 'p');
    Analytics::RecordCrash(lines, 1, 5, 6, 0, "", longPath.c_str());
    auto client = MakeClient(false);
    EXPECT_EQ(client->QueuedEvents(), 0u);
    EXPECT_EQ(client->GetCrashSignature(), 0u);
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "/crash"));
}

TEST_F(AnalyticsClientTest, DeviceIdIsComputedOnceAndStored) {
    storedId.clear();
    auto client = MakeClient(false);
    const std::string id = client->GetDeviceId();
    EXPECT_EQ(id.size(), 36u);
    EXPECT_EQ(storedId, id);
    storedId = "from-save-file";
    EXPECT_EQ(MakeClient(false)->GetDeviceId(), "from-save-file");
}

TEST_F(AnalyticsClientTest, ActiveBridgeGoesOutOnlyAsAnAnonymousGroup) {
    host.activeBridgeId = [] { return std::string("a1b2c3fffe0a1b2c"); };
    auto client = MakeClient(true);
    client->TrackEvent(12);
    ASSERT_TRUE(peer->WaitForRequests("/2/httpapi", 1, 10s));
    const std::string body = peer->AnalyticsBodies(true)[0];
    EXPECT_EQ(body.find("a1b2c3fffe0a1b2c"), std::string::npos);
    const Posted posted = Parse(body);
    EXPECT_EQ(std::string(posted.document["events"][0]["groups"]["bridge_id"].GetString()).size(), 36u);
}

}  // namespace

#include "Source/Analytics/SettingsUserProperties.h"
#include "Source/Config/DefaultConfiguration.h"

namespace {

TEST_F(AnalyticsClientTest, SettingsPropertiesTravelWithTheNextEventOnly) {
    auto configuration = Corvane::Config::CreateDefaultConfiguration(scratch / "config");
    configuration->GetCoreConfig().SetTrimeanSamplesDefault(7);
    configuration->GetAppConfig().SetSyncStartupMode(1);
    configuration->GetAppConfig().SetPublicControlEnabled(true);
    auto settings = std::make_shared<Analytics::SettingsUserProperties>(configuration);
    host.refreshUserProperties = [settings](const std::string& what, Analytics::AnalyticsClient& client) {
        settings->Refresh(what, client);
    };
    auto client = MakeClient(true);
    client->TrackEvent(62);  // general_performance
    client->TrackEvent(69);  // general_auto_start_sync_mode
    client->TrackEvent(1);
    client->TrackEvent(28);  // screen_autodetect
    // The user properties of every delivered event, in order.
    auto collect = [this] {
        std::vector<std::string> found;
        for (const std::string& body : peer->AnalyticsBodies(true)) {
            rapidjson::Document document;
            document.Parse(body.c_str());
            for (const auto& event : document["events"].GetArray()) {
                rapidjson::StringBuffer buffer;
                rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                event["user_properties"].Accept(writer);
                found.push_back(buffer.GetString());
            }
        }
        return found;
    };
    // The four events may arrive in one post or several.
    std::vector<std::string> userProperties;
    for (size_t posts = 1; posts <= 4 && userProperties.size() < 4; ++posts) {
        ASSERT_TRUE(peer->WaitForRequests("/2/httpapi", posts, 10s));
        userProperties = collect();
    }
    EXPECT_EQ(userProperties, (std::vector<std::string>{
                                  R"({"performance_mode":"cpu_high"})",
                                  R"({"system_auto_start_sync_enabled":false,"system_auto_start_sync_mode":"Music"})",
                                  "{}",
                                  R"({"screen_detect_enabled":"true"})",
                              }));
}

}  // namespace
