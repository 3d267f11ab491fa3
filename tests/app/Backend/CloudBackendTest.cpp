#include "Source/Backend/IUpdateClient.h"
#include "Source/Backend/KestromBackend.h"
#include "Source/Backend/NullBackend.h"
#include "Source/Backend/OnlineServices.h"
#include "Source/Backend/ReleaseNotesMarkup.h"
#include "common/app/OnlinePeerFixture.h"
#include "support/http/HttpRequest.h"
#include "support/http/HttpResponse.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

namespace {

using corvane::test::Inbox;
using corvane::test::OnlinePeerTest;
using Updates = std::tuple<bool, bool, std::vector<Backend::UpdateInfo>>;
using namespace std::chrono_literals;

// A check that is not bounded as a whole: each request keeps its service's own time-out.
constexpr std::optional<std::chrono::seconds> kTimeout = std::nullopt;

class CloudBackend : public OnlinePeerTest {
protected:
    void SetUp() override {
        OnlinePeerTest::SetUp();
        if (HasFatalFailure()) return;
        backend = std::static_pointer_cast<Backend::KestromBackend>(Backend::CreateBackend(1, nullptr, Settings()));
    }
    void TearDown() override {
        if (backend) backend->Stop();
    }
    Backend::IBackend::UpdatesCompletion Collect(Inbox<Updates>& inbox) {
        return [&inbox](bool ok, bool beta, const std::vector<Backend::UpdateInfo>& list) { inbox.Put({ok, beta, list}); };
    }

    // The interface's operations (the class also has overloads taking a beta flag).
    Backend::IBackend& api() { return *backend; }

    std::shared_ptr<Backend::KestromBackend> backend;
};

TEST_F(CloudBackend, UrlsCarryDeviceTypeAndBuildNumber) {
    const std::string base = peer->HttpsBase();
    EXPECT_EQ(backend->MakeUpdateUrl("2.5.0.7", true, false, false),
              base + "/v1/checkUpdate?deviceTypeId=CorvaneLinux&version=7");
    EXPECT_EQ(backend->MakeUpdateUrl("2.5.0.7", false, true, true),
              base + "/deviceupdate/v1/checkUpdate?deviceTypeId=CorvaneLinux-beta&version=6");
    // Three numbers: build 0, so the notes ask for version -1.
    EXPECT_EQ(backend->MakeUpdateUrl("2.5.0", true, false, false), base + "/v1/checkUpdate?deviceTypeId=CorvaneLinux&version=0");
    EXPECT_EQ(backend->MakeUpdateUrl("2.5.0", true, false, true), base + "/v1/checkUpdate?deviceTypeId=CorvaneLinux&version=-1");
    // The support code cannot add query parameters.
    EXPECT_EQ(backend->MakeBetaUrl("ab-12&beta=1 x"), base + "/default/lomrBetaWhitelist?supportCode=ab-12%26beta%3D1%20x");
}

TEST_F(CloudBackend, AnswerElementsWithoutRequiredMembersAreSkipped) {
    peer->SetUpdateAnswer(200, R"({"updates":[{"version":"3","versionName":"a","binaryUrl":"u"},)"
                               R"({"version":4,"versionName":"b"},)"
                               R"({"version":5,"versionName":"c","binaryUrl":"u5","md5":"ab","fileSize":12,"releaseNotes":"n"},)"
                               R"(7,{"version":6,"versionName":"d","binaryUrl":"u6","md5":1}]})");
    Inbox<Updates> inbox;
    ASSERT_TRUE(api().GetUpdates("1.0.0.1", true, "", kTimeout, Collect(inbox)));
    ASSERT_TRUE(inbox.WaitFor(1));
    const auto [ok, beta, list] = inbox.Values()[0];
    EXPECT_TRUE(ok);
    EXPECT_FALSE(beta);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].index, 0);
    EXPECT_EQ(list[0].version, 5u);
    EXPECT_EQ(list[0].md5, "ab");
    EXPECT_EQ(list[0].fileSize, 12u);
    EXPECT_EQ(list[0].releaseNotes, "n");
    EXPECT_EQ(list[1].index, 1);
    EXPECT_EQ(list[1].binaryUrl, "u6");
    EXPECT_EQ(list[1].md5, "");
}

TEST_F(CloudBackend, FailedOrMalformedAnswersReportFailureOnce) {
    const std::vector<std::pair<int, std::string>> answers = {
        {404, R"({"updates":[{"version":1,"versionName":"a","binaryUrl":"u"}]})"},
        {200, R"({"updates":{"version":1}})"},
        {200, "not json"},
    };
    for (const auto& [status, body] : answers) {
        peer->SetUpdateAnswer(status, body);
        Inbox<Updates> inbox;
        ASSERT_TRUE(api().GetUpdates("1.0.0.1", true, "", kTimeout, Collect(inbox)));
        ASSERT_TRUE(inbox.WaitFor(1));
        EXPECT_FALSE(inbox.WaitFor(2, 100ms));
        EXPECT_FALSE(std::get<0>(inbox.Values()[0]));
        EXPECT_TRUE(std::get<2>(inbox.Values()[0]).empty());
    }
}

TEST_F(CloudBackend, BetaUserGetsTheBetaDeviceTypeAndIsAskedOnlyOnce) {
    peer->SetBetaAnswer(200, R"({"beta":true})");
    Inbox<Updates> inbox;
    ASSERT_TRUE(api().GetUpdates("1.0.0.1", true, "code-1", kTimeout, Collect(inbox)));
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_TRUE(std::get<1>(inbox.Values()[0]));
    const auto beta = peer->Requests("/default/lomrBetaWhitelist");
    ASSERT_EQ(beta.size(), 1u);
    EXPECT_EQ(beta[0].target, "/default/lomrBetaWhitelist?supportCode=code-1");
    EXPECT_EQ(beta[0].header("Content-Type"), "application/json");
    ASSERT_EQ(peer->Requests("/v1/checkUpdate").size(), 1u);
    EXPECT_NE(peer->Requests("/v1/checkUpdate")[0].target.find("deviceTypeId=CorvaneLinux-beta&"), std::string::npos);

    Inbox<Updates> second;
    ASSERT_TRUE(api().GetUpdates("1.0.0.1", true, "code-1", kTimeout, Collect(second)));
    ASSERT_TRUE(second.WaitFor(1));
    EXPECT_EQ(peer->Requests("/default/lomrBetaWhitelist").size(), 1u);
}

TEST_F(CloudBackend, BetaAnswerOfTheWrongTypeLeavesTheReleaseListAndTheCheckAnswersOnce) {
    peer->SetBetaAnswer(200, R"({"beta":"true"})");
    peer->SetUpdateAnswer(200, R"({"updates":[{"version":1,"versionName":"a","binaryUrl":"u"}]})");
    Inbox<Updates> inbox;
    ASSERT_TRUE(api().GetUpdates("1.0.0.1", true, "code-2", kTimeout, Collect(inbox)));
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_FALSE(inbox.WaitFor(2, 500ms)) << "one check, one answer";
    const auto values = inbox.Values();
    EXPECT_TRUE(std::get<0>(values[0]));
    EXPECT_EQ(std::get<2>(values[0]).size(), 1u);
    EXPECT_NE(peer->Requests("/v1/checkUpdate")[0].target.find("deviceTypeId=CorvaneLinux&"), std::string::npos);
}

TEST_F(CloudBackend, ReleaseNotesComeFromTheRunningBuildsEntry) {
    peer->SetUpdateAnswer(200, R"({"updates":[{"version":3,"releaseNotes":"three"},{"version":999999999,"releaseNotes":"any"},)"
                               R"({"version":4,"releaseNotes":"four"}]})");
    Inbox<std::pair<bool, std::string>> inbox;
    auto collect = [&](bool ok, const std::string& notes) { inbox.Put({ok, notes}); };
    ASSERT_TRUE(api().GetReleaseNotes("1.0.0.4", true, "", collect));
    ASSERT_TRUE(api().GetReleaseNotes("1.0.0.5", true, "", collect));  // replaces the first request
    ASSERT_TRUE(inbox.WaitFor(1));
    EXPECT_FALSE(inbox.WaitFor(2, 200ms)) << "a replaced request must not answer";
    EXPECT_EQ(inbox.Values()[0], std::make_pair(true, std::string("any")));
    EXPECT_NE(peer->Requests("/v1/checkUpdate").back().target.find("version=4"), std::string::npos);
}

// A later update check, the release notes and a download wait for a service that answers in full
// only after seconds of silence: nothing waits on them but the quit, which cancels at once.
TEST_F(CloudBackend, LaterRequestsWaitForALateAnswerAndAQuitCancelsAtOnce) {
    peer->SetUpdateAnswer(200, R"({"updates":[{"version":5,"versionName":"a","binaryUrl":"u","releaseNotes":"n"}]})");
    const std::string package(64 * 1024, 'p');
    peer->SetPackage("late.zip", package);
    peer->SetServicePace(corvane::peer::OnlinePeer::Pace::Late);
    // One backend per request: a backend's next request would cancel the one before.
    auto check = backend;
    auto notes = std::static_pointer_cast<Backend::KestromBackend>(Backend::CreateBackend(1, nullptr, Settings()));
    auto download = std::static_pointer_cast<Backend::KestromBackend>(Backend::CreateBackend(1, nullptr, Settings()));
    Inbox<Updates> checked;
    Inbox<std::pair<bool, std::string>> noted;
    Inbox<bool> downloaded;
    const auto start = std::chrono::steady_clock::now();
    const std::string noSupportCode;
    ASSERT_TRUE(check->GetUpdates("1.0.0.5", true, noSupportCode, kTimeout, Collect(checked)));
    ASSERT_TRUE(notes->GetReleaseNotes("1.0.0.5", true, noSupportCode, [&](bool ok, const std::string& text) {
        noted.Put({ok, text});
    }));
    download->DownloadFile(
        peer->HttpsBase() + "/packages/late.zip", true, scratch / "late.zip", corvane::test::Md5Hex(package),
        package.size(), [&](bool ok) { downloaded.Put(ok); }, [](uint32_t) {});
    const auto patience = std::chrono::seconds(peer->kLateSeconds) + 20s;
    ASSERT_TRUE(checked.WaitFor(1, patience));
    ASSERT_TRUE(noted.WaitFor(1, patience));
    ASSERT_TRUE(downloaded.WaitFor(1, patience));
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::printf("the late answers came %lld ms after the requests (the service answers after %d s)\n",
                static_cast<long long>(took.count()), peer->kLateSeconds);
    EXPECT_TRUE(std::get<0>(checked.Values()[0])) << "the later check";
    EXPECT_EQ(std::get<2>(checked.Values()[0]).size(), 1u);
    EXPECT_EQ(noted.Values()[0], std::make_pair(true, std::string("n"))) << "the release notes";
    EXPECT_TRUE(downloaded.Values()[0]) << "the download";
    notes->Stop();
    download->Stop();

    peer->SetServicePace(corvane::peer::OnlinePeer::Pace::Never);
    Inbox<Updates> unanswered;
    const size_t asked = peer->Requests("/v1/checkUpdate").size();
    ASSERT_TRUE(api().GetUpdates("1.0.0.5", true, "", kTimeout, Collect(unanswered)));
    ASSERT_TRUE(peer->WaitForRequests("/v1/checkUpdate", asked + 1, 10s));
    const auto stopped = std::chrono::steady_clock::now();
    backend->Stop();
    backend.reset();
    check.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - stopped, 2s);
    EXPECT_FALSE(unanswered.WaitFor(1, 200ms)) << "a stopped backend reports nothing";
}

TEST_F(CloudBackend, StoppedBackendStartsNothing) {
    backend->Stop();
    Inbox<Updates> inbox;
    EXPECT_FALSE(api().GetUpdates("1.0.0.1", true, "", kTimeout, Collect(inbox)));
    EXPECT_FALSE(api().GetReleaseNotes("1.0.0.1", true, "", [](bool, const std::string&) {}));
    bool called = false;
    backend->DownloadFile(peer->HttpsBase() + "/packages/x", true, scratch / "x", "", 0,
                          [&](bool) { called = true; }, [&](uint32_t) { called = true; });
    EXPECT_FALSE(peer->WaitForRequests("/", 1, 200ms));
    EXPECT_FALSE(called);
}

// A request's time-outs in seconds: to connect, and for the whole transfer.
struct TimeOuts {
    int connect;
    int total;
};

// The network under the HTTP layer: keeps what each request asks of it and answers on a thread of
// its own, a beta query after `betaDelay` with a name that could not be resolved (a name server that
// never answers), an update check at once with an empty list.
class SilentBetaGateway : public support::IHttpClient {
public:
    explicit SilentBetaGateway(std::chrono::milliseconds betaDelay) : betaDelay(betaDelay) {}
    ~SilentBetaGateway() override {
        for (std::thread& answer : answers)
            answer.join();
    }

    void* execute(const support::HttpClientRequest& request, support::HttpResponseCallback callback) override {
        std::lock_guard<std::mutex> lock(mutex);
        asked.push_back(request);
        const size_t handle = asked.size();
        const bool beta = request.url.find("/lomrBetaWhitelist") != std::string::npos;
        answers.emplace_back([this, handle, beta, callback = std::move(callback)] {
            if (beta)
                std::this_thread::sleep_for(betaDelay);
            // Under the lock, so that a cancel waits until the answer has been handled.
            std::lock_guard<std::mutex> answering(mutex);
            if (cancelled.count(handle) != 0)
                return;
            if (beta) {
                callback(support::HttpRequestError("no answer", support::HttpRequestError::COULD_NOT_RESOLVE_HOST),
                         support::HttpResponse());
            } else {
                callback(support::HttpRequestError(), support::HttpResponse(200, R"({"updates":[]})"));
            }
        });
        return reinterpret_cast<void*>(handle);
    }
    void cancel(void* handle) override {
        std::lock_guard<std::mutex> lock(mutex);
        cancelled.insert(reinterpret_cast<size_t>(handle));
    }

    // What each request asked for, in order.
    struct Asked {
        bool beta;
        TimeOuts timeOuts;
    };
    std::vector<Asked> Requests() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<Asked> requests;
        for (const auto& request : asked)
            requests.push_back({request.url.find("/lomrBetaWhitelist") != std::string::npos,
                                {request.connect_timeout, request.timeout}});
        return requests;
    }

private:
    const std::chrono::milliseconds betaDelay;
    std::mutex mutex;
    std::vector<support::HttpClientRequest> asked;
    std::set<size_t> cancelled;
    std::vector<std::thread> answers;
};

// How long each request of a check may take to connect and in all. A later check keeps each
// service's own times (the beta query 10 s to connect, the update lookup 20 s, each 300 s in all).
// The first check, which the start-up waits for, is bounded as a whole: the beta query may take all
// of the bound but a second and the update lookup gets what is left of it, so that neither a name
// server nor a service that never answers holds the window longer than the bound.
TEST(CloudBackendTimeOuts, AFirstCheckSharesItsBoundAndALaterCheckKeepsTheServicesOwnTimes) {
    constexpr auto kBetaAnswersAfter = 1200ms;
    struct Case {
        const char* what;
        std::optional<std::chrono::seconds> finishWithin;
        const char* supportCode;
        std::optional<TimeOuts> beta;  // none: no beta query
        TimeOuts updateAtLeast, updateAtMost;
    };
    const Case cases[] = {
        {"a later check", std::nullopt, "code", TimeOuts{10, 300}, {20, 300}, {20, 300}},
        {"a later check without beta access", std::nullopt, "", std::nullopt, {20, 300}, {20, 300}},
        // 3 s less the 1.2 s the beta query took: what is left, rounded up to whole seconds.
        {"a first check bounded to 3 s", 3s, "code", TimeOuts{2, 2}, {1, 1}, {2, 2}},
        {"a first check bounded to 1 s", 1s, "code", TimeOuts{1, 1}, {1, 1}, {1, 1}},
        {"a first check bounded to 20 s", 20s, "code", TimeOuts{10, 19}, {18, 18}, {19, 19}},
        {"a first check bounded to 3 s without beta access", 3s, "", std::nullopt, {3, 3}, {3, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto network = std::make_shared<SilentBetaGateway>(kBetaAnswersAfter);
        support::HttpRequest::set_default_http_client(network);
        auto backend = Backend::CreateBackend(1, nullptr, Backend::CloudSettings::Defaults());
        Inbox<Updates> inbox;
        ASSERT_TRUE(backend->GetUpdates("1.0.0.1", true, c.supportCode, c.finishWithin,
                                        [&inbox](bool ok, bool beta, const std::vector<Backend::UpdateInfo>& list) {
                                            inbox.Put({ok, beta, list});
                                        }));
        ASSERT_TRUE(inbox.WaitFor(1));
        EXPECT_TRUE(std::get<0>(inbox.Values()[0])) << "the update check answers after the failed beta query";
        const auto requests = network->Requests();
        ASSERT_EQ(requests.size(), c.beta ? 2u : 1u);
        if (c.beta) {
            EXPECT_TRUE(requests[0].beta);
            EXPECT_EQ(requests[0].timeOuts.connect, c.beta->connect) << "the beta query";
            EXPECT_EQ(requests[0].timeOuts.total, c.beta->total) << "the beta query";
        }
        const TimeOuts update = requests.back().timeOuts;
        EXPECT_FALSE(requests.back().beta);
        EXPECT_GE(update.connect, c.updateAtLeast.connect) << "the update lookup";
        EXPECT_LE(update.connect, c.updateAtMost.connect) << "the update lookup";
        EXPECT_GE(update.total, c.updateAtLeast.total) << "the update lookup";
        EXPECT_LE(update.total, c.updateAtMost.total) << "the update lookup";
        backend->Stop();
        backend.reset();
        support::HttpRequest::set_default_http_client(nullptr);
    }
}

TEST(ReleaseNotesMarkup, MarkersAndLanguages) {
    struct Case {
        std::string field;
        bool mandatory;
        std::string version, json;
    };
    const std::vector<Case> cases = {
        {R"(\m\\12.0\\{"release_notes":{"en":"E"}}\)", true, "12.0", R"({"release_notes":{"en":"E"}})"},
        {R"(\11.0\\{"a":1}\)", false, "11.0", R"({"a":1})"},
        {R"(\m\)", true, "", ""},
        {"plain notes", false, "", ""},
        {R"(\{"release_notes":{}}\)", false, "", R"({"release_notes":{}})"},
    };
    for (const Case& c : cases) {
        const auto markup = Backend::ReleaseNotesMarkup::Parse(c.field);
        EXPECT_EQ(markup.mandatory, c.mandatory) << c.field;
        EXPECT_EQ(markup.minimumSystemVersion, c.version) << c.field;
        EXPECT_EQ(markup.notesJson, c.json) << c.field;
    }
    using Backend::ReleaseNotesMarkup;
    EXPECT_EQ(ReleaseNotesMarkup::NotesFor(R"({"release_notes":{"en":"E","fr":"F"}})", "fr"), "F");
    EXPECT_EQ(ReleaseNotesMarkup::NotesFor(R"({"release_notes":{"en":"E","fr":"F"}})", "de"), "E");
    EXPECT_EQ(ReleaseNotesMarkup::NotesFor(R"({"release_notes":{"en":"E","fr":3}})", "fr"), "");
    EXPECT_EQ(ReleaseNotesMarkup::NotesFor(R"({"release_notes":"E"})", "en"), "");
    EXPECT_EQ(ReleaseNotesMarkup::NotesFor("{", "en"), "");
}

TEST(OnlineServicesFacade, MissingKeysFallBackToOneSharedNullBackend) {
    for (int kind : {2, 7, -1}) {
        EXPECT_EQ(Backend::CreateBackend(kind, nullptr)->GetBackendType(), -1);
    }
    auto services = Backend::OnlineServices::Create({});
    ASSERT_TRUE(services->GetCrashDumpClient());
    auto messaging = std::dynamic_pointer_cast<Backend::MessagingClient>(services->GetMessagingClient());
    ASSERT_TRUE(messaging);
    EXPECT_EQ(messaging->GetBackend()->GetBackendType(), -1);
    bool called = false;
    EXPECT_FALSE(services->GetUpdateClient()->CheckForUpdate(
        [&](bool, const std::string&, bool, bool) { called = true; }, "", kTimeout));
    EXPECT_TRUE(messaging->CheckForNotifications([&](bool, uint32_t) { called = true; }));
    Inbox<bool> done;
    services->GetUpdateClient()->DownloadUpdate([&](bool ok, const std::string&) { done.Put(ok); }, nullptr);
    ASSERT_TRUE(done.WaitFor(1, 0ms));
    EXPECT_FALSE(done.Values()[0]);
    services->Stop();
    EXPECT_FALSE(called);
}

}  // namespace
