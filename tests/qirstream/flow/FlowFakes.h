#pragma once

#include "qirstream/flow/BridgeStreamingChecker.h"
#include "qirstream/bridge/ContactBound.h"
#include "qirstream/bridge/IBridgeAuthenticator.h"
#include "qirstream/bridge/IBridgeSearcher.h"
#include "qirstream/bridge/IBridgeStorageAccessor.h"
#include "qirstream/model/AppSettings.h"
#include "qirstream/flow/ConnectionFlow.h"
#include "qirstream/model/FeedbackMessage.h"
#include "qirstream/flow/IConnectionFlowFactory.h"
#include "qirstream/flow/MessageDispatcher.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/QirStreamData.h"
#include "qirstream/retrieval/IConfigRetriever.h"
#include "qirstream/transport/IStream.h"

#include "common/execution/ManualScheduler.h"
#include "support/execution/ProviderOverride.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace qirstream::test {

using Clock = std::chrono::steady_clock;
using Msg = FeedbackMessage;

// One message as the application would see it.
struct Recorded {
    Msg::RequestType type;
    Msg::Id id;
    std::size_t listSize;
    BridgePtr bridge;
    std::thread::id thread;
};

class MessageRecorder {
public:
    ConnectionFlow::FeedbackMessageCallback Callback() {
        return [this](const FeedbackMessage& message) {
            std::lock_guard<std::mutex> lock(mutex);
            const auto& list = message.GetBridgeList();
            messages.push_back({message.GetRequestType(), message.GetId(), list ? list->size() : 0,
                message.GetBridge(), std::this_thread::get_id()});
            changed.notify_all();
        };
    }

    std::vector<Recorded> All() const {
        std::lock_guard<std::mutex> lock(mutex);
        return messages;
    }

    std::vector<Msg::Id> Ids() const {
        std::vector<Msg::Id> ids;
        for (const auto& message : All()) {
            ids.push_back(message.id);
        }
        return ids;
    }

    int Count(Msg::Id id) const {
        int count = 0;
        for (const auto& message : All()) {
            count += message.id == id ? 1 : 0;
        }
        return count;
    }

    bool WaitForCount(Msg::Id id, int count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] {
            int seen = 0;
            for (const auto& message : messages) {
                seen += message.id == id ? 1 : 0;
            }
            return seen >= count;
        });
    }

    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        messages.clear();
    }

private:
    mutable std::mutex mutex;
    std::condition_variable changed;
    std::vector<Recorded> messages;
};

// A real dispatcher that also counts what is queued, so that a test can wait until the flow has
// nothing left to do.
class CountingDispatcher : public IMessageDispatcher {
public:
    void Queue(std::function<void()> callable) override {
        ++queued;
        inner.Queue(std::move(callable));
    }
    void Execute(bool inlineLoop) override { inner.Execute(inlineLoop); }
    void Stop() override { inner.Stop(); }

    // Waits until a marker job runs with nothing else queued since the previous marker.
    void Drain() {
        for (int round = 0; round < 1000; ++round) {
            const long before = queued.load();
            RunMarker();
            if (queued.load() == before + 1) {
                return;
            }
        }
        ADD_FAILURE() << "the flow never settled";
    }

private:
    void RunMarker() {
        std::mutex mutex;
        std::condition_variable done;
        bool ran = false;
        Queue([&] {
            std::lock_guard<std::mutex> lock(mutex);
            ran = true;
            done.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        done.wait(lock, [&] { return ran; });
    }

    std::atomic<long> queued{0};
    MessageDispatcher inner;
};

enum class PushLinkMode { Waiting, Unreachable, Pressed };

// A retrieval rule's answer that keeps the result back until the test releases it.
constexpr auto HOLD = static_cast<OperationResult>(99);

// Everything the fakes are told to do and everything they saw, under one lock.
class FlowWorld {
public:
    using SmallRule = std::function<OperationResult(const BridgePtr&)>;
    using FullRule = std::function<OperationResult(BridgePtr&)>;

    struct RetrieverCall {
        int type;
        bool vornV2;
        BridgePtr bridge;
        bool contactBound;  // its requests bounded as a contact while disconnected
        int boundIdleSeconds;  // the time without a byte the bound gave it (-1: not bounded)
    };

    std::shared_ptr<BridgeSettings> settings = std::make_shared<BridgeSettings>();

    // Storage.
    OperationResult loadResult = OPERATION_SUCCESS;
    std::shared_ptr<QirStreamData> loadData;
    bool holdLoad = false;
    IBridgeStorageAccessor::LoadCallback heldLoad;
    OperationResult saveResult = OPERATION_SUCCESS;
    bool holdSave = false;
    IBridgeStorageAccessor::SaveCallback heldSave;
    std::vector<std::shared_ptr<QirStreamData>> saved;
    std::vector<Bridge> savedActive;  // copies of the active bridge at each save

    // Search: each search takes the next scripted answer; without one it is held.
    std::deque<BridgeListPtr> searchResults;
    IBridgeSearcher::ResultCallback heldSearch;
    std::vector<bool> searchIpScan;
    int searchAborts = 0;

    // Push-link, by address.
    std::map<std::string, PushLinkMode> pushLink;
    std::vector<std::pair<std::string, Clock::time_point>> attempts;
    BridgePtr migrationResult;
    int migrations = 0;

    // Retrieval.
    SmallRule smallRule = [](const BridgePtr& bridge) {
        bridge->SetIsValidIp(true);
        return OPERATION_SUCCESS;
    };
    FullRule fullRule = [](BridgePtr&) { return OPERATION_SUCCESS; };
    bool fullAccepts = true;
    // Full reads still to be cut by their contact's bound (those made without a bound run the rule).
    int fullReadsCut = 0;
    IConfigRetriever::ResultCallback heldSmall;                // the last one held
    std::vector<IConfigRetriever::ResultCallback> heldSmalls;  // every one held, in order
    IConfigRetriever::ResultCallback heldFull;
    BridgePtr heldFullBridge;
    IConfigRetriever::ResultCallback heldRefresh;
    IConfigRetriever::FeedbackCallback fullFeedback;
    std::vector<RetrieverCall> retrieverCalls;
    int retrieversMade = 0;
    int refreshes = 0;
    std::vector<Msg::Id> retrieverSaw;

    // Stream.
    bool startResult = true;
    std::vector<std::string> streamCalls;

    std::mutex mutex;

    template <typename F>
    auto Locked(F f) {
        std::lock_guard<std::mutex> lock(mutex);
        return f();
    }

    int Attempts(const std::string& address) {
        return Locked([&] {
            int count = 0;
            for (const auto& attempt : attempts) {
                count += attempt.first == address ? 1 : 0;
            }
            return count;
        });
    }
};

class FakeStorage : public IBridgeStorageAccessor {
public:
    explicit FakeStorage(std::shared_ptr<FlowWorld> world) : world(std::move(world)) {}

    void Load(LoadCallback callback) override {
        OperationResult result;
        std::shared_ptr<QirStreamData> data;
        {
            std::lock_guard<std::mutex> lock(world->mutex);
            if (world->holdLoad) {
                world->heldLoad = std::move(callback);
                return;
            }
            result = world->loadResult;
            // Every load reads the stored list afresh, as the file accessor does.
            data = std::make_shared<QirStreamData>(world->settings);
            if (world->loadData) {
                data->SetBridges(std::make_shared<BridgeList>(*world->loadData->GetBridges()));
            }
        }
        callback(result, data);
    }

    void Save(std::shared_ptr<QirStreamData> data, SaveCallback callback) override {
        OperationResult result;
        {
            std::lock_guard<std::mutex> lock(world->mutex);
            world->saved.push_back(data);
            world->savedActive.push_back(*data->GetActiveBridge());
            if (world->holdSave) {
                world->heldSave = std::move(callback);
                return;
            }
            result = world->saveResult;
        }
        callback(result);
    }

private:
    std::shared_ptr<FlowWorld> world;
};

class FakeSearcher : public IBridgeSearcher {
public:
    explicit FakeSearcher(std::shared_ptr<FlowWorld> world) : world(std::move(world)) {}

    void SearchNew(ResultCallback callback) override { SearchNew(false, std::move(callback)); }
    void SearchNew(bool useIpScan, ResultCallback callback) override {
        BridgeListPtr answer;
        {
            std::lock_guard<std::mutex> lock(world->mutex);
            world->searchIpScan.push_back(useIpScan);
            if (world->searchResults.empty()) {
                world->heldSearch = std::move(callback);
                return;
            }
            answer = world->searchResults.front();
            world->searchResults.pop_front();
        }
        callback(answer);
    }
    void Abort() override {
        std::lock_guard<std::mutex> lock(world->mutex);
        ++world->searchAborts;
    }

private:
    std::shared_ptr<FlowWorld> world;
};

class FakeAuthenticator : public IBridgeAuthenticator {
public:
    explicit FakeAuthenticator(std::shared_ptr<FlowWorld> world) : world(std::move(world)) {}

    void Authenticate(std::shared_ptr<Bridge> bridge, std::shared_ptr<AppSettings>,
        std::function<void(std::shared_ptr<Bridge>)> callback) override {
        {
            std::lock_guard<std::mutex> lock(world->mutex);
            world->attempts.emplace_back(bridge->GetIpAddress(), Clock::now());
            switch (world->pushLink[bridge->GetIpAddress()]) {
            case PushLinkMode::Unreachable:
                bridge->SetIsValidIp(false);
                break;
            case PushLinkMode::Waiting:
                break;
            case PushLinkMode::Pressed:
                bridge->SetIsAuthorized(true);
                bridge->SetUser("granted-user");
                bridge->SetClientKey(std::string(32, 'c'));
                break;
            }
        }
        callback(bridge);
    }

    std::shared_ptr<Bridge> MigrateBridge(std::shared_ptr<Bridge>, std::shared_ptr<BridgeList>) override {
        std::lock_guard<std::mutex> lock(world->mutex);
        ++world->migrations;
        return world->migrationResult;
    }

private:
    std::shared_ptr<FlowWorld> world;
};

class FakeRetriever : public IConfigRetriever {
public:
    FakeRetriever(std::shared_ptr<FlowWorld> world, int type, bool vornV2)
        : world(std::move(world)), type(type), vornV2(vornV2) {}

    bool Execute(std::shared_ptr<Bridge> bridge, ResultCallback resultCallback, FeedbackCallback feedback) override {
        OperationResult result;
        {
            std::lock_guard<std::mutex> lock(world->mutex);
            const std::shared_ptr<ContactBound> runBound = std::exchange(bound, nullptr);
            world->retrieverCalls.push_back(
                {type, vornV2, bridge, runBound != nullptr, runBound ? runBound->IdleTimeoutSeconds() : -1});
            if (CutByItsBound(runBound)) {
                result = OPERATION_FAILED;
            } else if (type == 0) {
                result = world->smallRule(bridge);
                if (result == HOLD) {
                    world->heldSmalls.push_back(resultCallback);
                    world->heldSmall = std::move(resultCallback);
                    return true;
                }
            } else {
                world->fullFeedback = feedback;
                if (!world->fullAccepts) {
                    return false;
                }
                result = world->fullRule(bridge);
                if (result == HOLD) {
                    world->heldFull = std::move(resultCallback);
                    world->heldFullBridge = bridge;
                    return true;
                }
            }
        }
        resultCallback(result, bridge);
        return true;
    }

    // A full read the world has cut ends as a cut of its bound; any other bounded read is answered
    // through it. Under the world's lock.
    bool CutByItsBound(const std::shared_ptr<ContactBound>& runBound) {
        if (!runBound) {
            return false;
        }
        const bool cut = type == 1 && world->fullReadsCut > 0;
        support::HttpRequestError outcome("", cut ? support::HttpRequestError::TIMEOUT : support::HttpRequestError::SUCCESS);
        outcome.set_idle_timeout(cut);
        world->fullReadsCut -= cut ? 1 : 0;
        runBound->TakeOutcome(outcome);
        return cut;
    }

    void OnFeedbackMessage(const FeedbackMessage& message) override {
        std::lock_guard<std::mutex> lock(world->mutex);
        world->retrieverSaw.push_back(message.GetId());
    }
    bool SupportsEventing() override { return type == 1 && vornV2; }
    void SetContactBound(std::shared_ptr<ContactBound> next) override {
        std::lock_guard<std::mutex> lock(world->mutex);
        bound = std::move(next);
    }
    void Refresh(ResultCallback resultCallback) override {
        std::lock_guard<std::mutex> lock(world->mutex);
        ++world->refreshes;
        world->heldRefresh = std::move(resultCallback);
    }

private:
    std::shared_ptr<FlowWorld> world;
    int type;
    bool vornV2;
    std::shared_ptr<ContactBound> bound;  // under the world's lock
};

class FakeFactory : public IConnectionFlowFactory {
public:
    FakeFactory(std::shared_ptr<FlowWorld> world, std::shared_ptr<IMessageDispatcher> dispatcher,
        std::shared_ptr<IBridgeStorageAccessor> storage)
        : world(std::move(world)), dispatcher(std::move(dispatcher)), storage(std::move(storage)) {}

    std::shared_ptr<IBridgeSearcher> CreateSearcher() override { return std::make_shared<FakeSearcher>(world); }
    std::shared_ptr<IBridgeAuthenticator> CreateAuthenticator() override {
        return std::make_shared<FakeAuthenticator>(world);
    }
    std::shared_ptr<IMessageDispatcher> GetMessageDispatcher() override { return dispatcher; }
    std::shared_ptr<IBridgeStorageAccessor> GetStorageAccessor() override { return storage; }
    std::shared_ptr<IConfigRetriever> CreateConfigRetriever(bool, std::int32_t type, bool vornV2) override {
        std::lock_guard<std::mutex> lock(world->mutex);
        ++world->retrieversMade;
        return std::make_shared<FakeRetriever>(world, type, type == 1 && vornV2);
    }

private:
    std::shared_ptr<FlowWorld> world;
    std::shared_ptr<IMessageDispatcher> dispatcher;
    std::shared_ptr<IBridgeStorageAccessor> storage;
};

// Marks the selected group active for the bridge's own application, as a started stream does.
class FakeStream : public IStream {
public:
    FakeStream(std::shared_ptr<FlowWorld> world, std::string name) : world(std::move(world)), name(std::move(name)) {}

    void SetRenderCallback(std::function<void()>) override {}
    bool Start(std::shared_ptr<Bridge> bridge) override { return DoStart("Start", bridge); }
    bool StartWithRenderThread(std::shared_ptr<Bridge> bridge) override {
        return DoStart("StartWithRenderThread", bridge);
    }
    void Stop() override { Record("Stop"); }
    void Stop(std::shared_ptr<Bridge> bridge) override {
        Record("Stop");
        if (GroupPtr group = bridge->FindSelectedGroup()) {
            group->SetActive(false);
            group->SetOwner("");
        }
    }
    bool IsStreaming() override { return false; }
    void RenderFrame() override {}
    std::uint32_t GetFrameCount() override { return 0; }
    void UpdateGroup(std::shared_ptr<Bridge>) override {}

private:
    bool DoStart(const std::string& call, const BridgePtr& bridge) {
        bool result;
        {
            std::lock_guard<std::mutex> lock(world->mutex);
            world->streamCalls.push_back(name + "." + call);
            result = world->startResult;
        }
        if (result) {
            if (GroupPtr group = bridge->FindSelectedGroup()) {
                group->SetActive(true);
                group->SetOwner(bridge->GetAppId());
            }
        }
        return result;
    }
    void Record(const std::string& call) {
        std::lock_guard<std::mutex> lock(world->mutex);
        world->streamCalls.push_back(name + "." + call);
    }

    std::shared_ptr<FlowWorld> world;
    std::string name;
};

// Bridges for the tests. An older-generation bridge ready to stream unless changed.
inline BridgePtr MakeReadyBridge(const std::shared_ptr<BridgeSettings>& settings, const std::string& id,
    const std::string& address, int groups = 1) {
    auto bridge = std::make_shared<Bridge>(id, address, true, settings);
    bridge->SetModelId("KWZ002");
    bridge->SetApiversion("1.24.0");
    bridge->SetUser("user-" + id);
    bridge->SetIsAuthorized(true);
    bridge->SetClientKey(std::string(32, 'k'));
    for (int i = 1; i <= groups; ++i) {
        auto group = std::make_shared<Group>();
        group->SetId(std::to_string(i));
        bridge->GetGroups()->push_back(group);
    }
    if (groups > 0) {
        bridge->SelectGroup("1");
    }
    return bridge;
}

// A bridge as a search reports it: reachable, identified, not paired.
inline BridgePtr MakeFoundBridge(const std::shared_ptr<BridgeSettings>& settings, const std::string& id,
    const std::string& address, const std::string& model = "KWZ002") {
    auto bridge = std::make_shared<Bridge>(id, address, true, settings);
    bridge->SetModelId(model);
    return bridge;
}

inline BridgeListPtr ListOf(std::initializer_list<BridgePtr> bridges) {
    return std::make_shared<BridgeList>(bridges);
}

// A running flow over the fakes and a real dispatcher.
// Members are public so that the rows of case tables can reach them.
class FlowFixture : public ::testing::Test {
public:
    void SetUp() override {
        appSettings->SetAutoStartAtConnection(false);
        appSettings->SetUseRenderThread(false);
        dispatcher->Execute(false);
    }

    void TearDown() override {
        dispatcher->Stop();
        flow.reset();
    }

    void Drain() { dispatcher->Drain(); }

    // A fresh flow over fresh fakes, for the next row of a table.
    void Rebuild() {
        TearDown();
        world = std::make_shared<FlowWorld>();
        dispatcher = std::make_shared<CountingDispatcher>();
        storage = std::make_shared<FakeStorage>(world);
        factory = std::make_shared<FakeFactory>(world, dispatcher, storage);
        stream = std::make_shared<FakeStream>(world, "first");
        recorder.Clear();
        flow = MakeFlow();
        SetUp();
    }

    std::shared_ptr<ConnectionFlow> MakeFlow() {
        auto made = std::make_shared<ConnectionFlow>(factory, stream, world->settings, appSettings, storage);
        made->SetFeedbackMessageCallback(recorder.Callback());
        return made;
    }

    // Stored data whose active bridge is the given one.
    void Store(std::initializer_list<BridgePtr> bridges) {
        auto data = std::make_shared<QirStreamData>(world->settings);
        data->SetBridges(std::make_shared<BridgeList>(bridges));
        world->Locked([&] { world->loadData = data; });
    }

    bool WaitForState(ConnectionFlow::State state, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        const auto end = Clock::now() + timeout;
        while (Clock::now() < end) {
            Drain();
            if (flow->GetState() == state) {
                return true;
            }
            std::this_thread::yield();
        }
        return false;
    }

    // Moves the push-link clock on, then lets the flow handle the retries that came due.
    void AdvancePushLinkClock(std::chrono::milliseconds by) {
        pushLinkScheduler->advance(by);
        Drain();
    }

    // The retry interval of a push-link pass.
    static constexpr std::chrono::milliseconds PushLinkRetry{1000};

    BridgePtr ActiveBridgeOfLastMessage() {
        auto all = recorder.All();
        return all.empty() ? nullptr : all.back().bridge;
    }

    BridgePtr EmptyBridge() { return std::make_shared<Bridge>(world->settings); }

    // A finished procedure's messages: its steps, the changes from `before` (the active bridge
    // when it began) to the active bridge at its end, and the end itself.
    std::vector<Msg::Id> Finished(std::vector<Msg::Id> steps, const BridgePtr& before) {
        const BridgePtr after = ActiveBridgeOfLastMessage();
        for (Msg::Id change : BridgeStreamingChecker::CompareBridges(before, after)) {
            steps.push_back(change);
        }
        steps.push_back(Msg::ID_USERPROCEDURE_FINISHED);
        return steps;
    }

    void SendMonitorEvent(Msg::Id id, const BridgePtr& bridge) {
        flow->OnBridgeMonitorEvent(Msg(Msg::REQUEST_TYPE_INTERNAL, id, bridge));
    }

    std::vector<std::string> StreamCalls() {
        return world->Locked([&] { return world->streamCalls; });
    }

    std::shared_ptr<FlowWorld> world = std::make_shared<FlowWorld>();
    std::shared_ptr<CountingDispatcher> dispatcher = std::make_shared<CountingDispatcher>();
    std::shared_ptr<FakeStorage> storage = std::make_shared<FakeStorage>(world);
    std::shared_ptr<FakeFactory> factory = std::make_shared<FakeFactory>(world, dispatcher, storage);
    std::shared_ptr<FakeStream> stream = std::make_shared<FakeStream>(world, "first");
    std::shared_ptr<AppSettings> appSettings = std::make_shared<AppSettings>();
    MessageRecorder recorder;
    // The flow's push-link retries run on a clock that only the test moves (AdvancePushLinkClock).
    corvane::test::ManualScheduler* pushLinkScheduler = nullptr;
    support::ProviderOverride<std::function<std::unique_ptr<support::Scheduler>(unsigned int)>> schedulerOverride{
        corvane::test::ManualScheduler::factory([this](corvane::test::ManualScheduler& made) {
            pushLinkScheduler = &made;
        })};
    std::shared_ptr<ConnectionFlow> flow = MakeFlow();
};

}  // namespace qirstream::test
