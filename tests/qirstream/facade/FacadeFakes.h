#pragma once

#include "qirstream/bridge/IBasicGroupLightController.h"
#include "qirstream/bridge/IBridgeStorageAccessor.h"
#include "qirstream/flow/IConnect.h"
#include "qirstream/bridge/IHttpClient.h"
#include "qirstream/model/IMessageTranslator.h"
#include "qirstream/effects/IMixer.h"
#include "qirstream/facade/Config.h"
#include "qirstream/model/FeedbackMessage.h"
#include "qirstream/flow/IConnectionMonitor.h"
#include "qirstream/flow/IMessageDispatcher.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/TimeManager.h"
#include "qirstream/transport/IConnector.h"
#include "qirstream/transport/IStream.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qirstream::facade_test {

// One ordered record of what the fakes were asked, shared by all of them.
class Journal {
public:
    void Add(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
    }
    std::vector<std::string> Entries() {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(mutex);
        entries.clear();
    }
    bool Contains(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& e : entries) {
            if (e == entry) return true;
        }
        return false;
    }
    // Index of the first entry equal to the text, or -1.
    int IndexOf(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex);
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i] == entry) return static_cast<int>(i);
        }
        return -1;
    }

private:
    std::mutex mutex;
    std::vector<std::string> entries;
};

// A bridge made connectable (address, id, user, authorised, supported model), optionally
// Vorn v2 capable, whose streaming state the test sets.
class TestBridge : public Bridge {
public:
    TestBridge(bool connectable, bool vornV2, bool streaming)
        : Bridge(std::make_shared<BridgeSettings>()), streaming(streaming) {
        SetModelId("KWZ002");
        if (connectable) {
            SetId("A1B2C3FFFE123456");
            SetHostAndPort("127.0.0.1", "");
            SetUser("user");
            SetIsAuthorized(true);
        }
        if (vornV2) {
            SetSwversion("1950000000");
        }
    }
    bool IsStreaming() const override { return streaming; }
    BridgeStatus GetStatus() const override { return streaming ? BRIDGE_STREAMING : Bridge::GetStatus(); }

    std::atomic<bool> streaming;
};

class FakeHttpClient : public IHttpClient {
public:
    void Execute(std::shared_ptr<HttpRequestInfo>) override {}
    int ExecuteAsync(std::shared_ptr<HttpRequestInfo>, ResponseCallback) override { return -1; }
    void CancelRequest(int) override {}
    std::shared_ptr<HttpRequest> CreateHttpRequest(const std::string&, int, int, int, bool, int) override {
        return nullptr;
    }
};

class FakeMonitor : public IConnectionMonitor {
public:
    explicit FakeMonitor(std::shared_ptr<Journal> journal) : journal(std::move(journal)) {}
    void Start(const std::shared_ptr<Bridge>& bridge, std::int32_t intervalMs) override {
        monitored = bridge;
        journal->Add("monitor.Start " + std::to_string(intervalMs));
    }
    void Stop() override { journal->Add("monitor.Stop"); }
    void SetFeedbackMessageCallback(std::function<void(const FeedbackMessage&)> callback) override {
        feedback = std::move(callback);
    }
    void TriggerDisconnect() override { journal->Add("monitor.TriggerDisconnect"); }

    std::shared_ptr<Journal> journal;
    std::shared_ptr<Bridge> monitored;
    std::function<void(const FeedbackMessage&)> feedback;
};

class FakeMixer : public IMixer {
public:
    explicit FakeMixer(std::shared_ptr<Journal> journal) : journal(std::move(journal)) {}
    void AddEffect(const EffectPtr& effect) override { effects.push_back(effect); }
    void AddEffects(const EffectListPtr& list) override { effects.insert(effects.end(), list->begin(), list->end()); }
    GroupPtr GetGroup() override { return group; }
    void Render() override {
        ++renders;
        journal->Add(depth > 0 ? "mixer.Render locked" : "mixer.Render unlocked");
    }
    void SetGroup(const GroupPtr& newGroup) override {
        journal->Add(depth > 0 ? "mixer.SetGroup locked" : "mixer.SetGroup unlocked");
        if (newGroup) group = newGroup;
    }
    EffectPtr GetEffectByName(const std::string& name) override {
        for (const auto& effect : effects) {
            if (effect->GetName() == name) return effect;
        }
        return nullptr;
    }
    void Lock() override { ++depth; }
    void Unlock() override { --depth; }

    std::shared_ptr<Journal> journal;
    std::vector<EffectPtr> effects;
    GroupPtr group;
    std::atomic<int> renders{0};
    std::atomic<int> depth{0};
};

class FakeStorage : public IBridgeStorageAccessor {
public:
    void Load(LoadCallback) override {}
    void Save(std::shared_ptr<QirStreamData>, SaveCallback) override {}
};

// Runs queued callables at once while running; keeps them while stopped.
class FakeDispatcher : public IMessageDispatcher {
public:
    explicit FakeDispatcher(std::shared_ptr<Journal> journal) : journal(std::move(journal)) {}
    void Queue(std::function<void()> callable) override {
        ++queued;
        if (running) {
            callable();
        } else {
            kept.push_back(std::move(callable));
        }
    }
    void Execute(bool inlineLoop) override {
        journal->Add(inlineLoop ? "dispatcher.Execute inline" : "dispatcher.Execute");
        running = true;
    }
    void Stop() override {
        journal->Add("dispatcher.Stop");
        running = false;
    }

    std::shared_ptr<Journal> journal;
    std::atomic<bool> running{false};
    std::atomic<int> queued{0};
    std::deque<std::function<void()>> kept;
};

class FakeTranslator : public IMessageTranslator {
public:
    explicit FakeTranslator(std::string prefix) : prefix(std::move(prefix)) {}
    std::string Translate(std::string idName) override { return prefix + idName; }
    std::string prefix;
};

class FakeConnector : public IConnector {
public:
    FakeConnector(std::shared_ptr<Journal> journal, std::string name) : journal(std::move(journal)), name(std::move(name)) {}
    bool Connect(std::shared_ptr<Bridge>, std::uint16_t) override {
        journal->Add(name + ".Connect");
        return true;
    }
    void Disconnect() override { journal->Add(name + ".Disconnect"); }
    bool Send(const std::uint8_t*, std::uint32_t) override {
        journal->Add(name + ".Send");
        return true;
    }
    std::shared_ptr<Journal> journal;
    std::string name;
};

class FakeGroupLightController : public IBasicGroupLightController {
public:
    explicit FakeGroupLightController(std::shared_ptr<Journal> journal) : journal(std::move(journal)) {}
    void SetActiveBridge(std::shared_ptr<Bridge> bridge) override {
        active = bridge;
        journal->Add("glc.SetActiveBridge");
    }
    void SetOn(bool on) override { journal->Add(std::string("glc.SetOn ") + (on ? "1" : "0")); }
    void SetBrightness(double brightness) override { journal->Add("glc.SetBrightness " + std::to_string(brightness)); }
    void SetColor(double x, double y) override {
        journal->Add("glc.SetColor " + std::to_string(x) + " " + std::to_string(y));
    }
    void SetPreset(LightPreset preset, bool keepOnState) override {
        journal->Add("glc.SetPreset " + std::to_string(preset) + (keepOnState ? " keep" : " on"));
    }
    void SetBrightnessAndColor(double brightness, double x, double y, bool keepOnState) override {
        journal->Add("glc.SetBrightnessAndColor " + std::to_string(brightness) + " " + std::to_string(x) + " "
            + std::to_string(y) + (keepOnState ? " keep" : " on"));
    }
    void SetScene(const std::string& sceneId) override { journal->Add("glc.SetScene " + sceneId); }

    std::shared_ptr<Journal> journal;
    std::shared_ptr<Bridge> active;
};

class FakeStream : public IStream {
public:
    FakeStream(std::shared_ptr<Journal> journal, std::shared_ptr<IConnector> connector)
        : journal(std::move(journal)), connector(std::move(connector)) {}
    void SetRenderCallback(std::function<void()> callback) override {
        std::lock_guard<std::mutex> lock(mutex);
        render = std::move(callback);
    }
    bool Start(std::shared_ptr<Bridge>) override {
        streaming = true;
        return true;
    }
    bool StartWithRenderThread(std::shared_ptr<Bridge> bridge) override { return Start(bridge); }
    void Stop() override { Stop(nullptr); }
    void Stop(std::shared_ptr<Bridge>) override {
        journal->Add("stream.Stop");
        streaming = false;
    }
    bool IsStreaming() override { return streaming; }
    void RenderFrame() override {
        std::function<void()> callback;
        {
            std::lock_guard<std::mutex> lock(mutex);
            callback = render;
        }
        if (streaming && callback) {
            ++frames;
            callback();
        }
    }
    std::uint32_t GetFrameCount() override { return frames; }
    void UpdateGroup(std::shared_ptr<Bridge>) override { journal->Add("stream.UpdateGroup"); }
    bool HasRenderCallback() {
        std::lock_guard<std::mutex> lock(mutex);
        return static_cast<bool>(render);
    }

    std::shared_ptr<Journal> journal;
    std::shared_ptr<IConnector> connector;
    std::atomic<bool> streaming{false};
    std::atomic<std::uint32_t> frames{0};
    std::mutex mutex;
    std::function<void()> render;
};

// Records requests; the test delivers feedback through Deliver, as the connection flow would.
class FakeConnect : public IConnect {
public:
    explicit FakeConnect(std::shared_ptr<Journal> journal) : journal(std::move(journal)) {}
    void LoadBridge() override { journal->Add("connect.LoadBridge"); }
    void ConnectToBridge() override { journal->Add("connect.ConnectToBridge"); }
    void ConnectToBridgeBackground() override { journal->Add("connect.ConnectToBridgeBackground"); }
    void ConnectToBridgeWithIp(const std::string& address) override {
        journal->Add("connect.ConnectToBridgeWithIp " + address);
    }
    void ConnectToNewBridge() override { journal->Add("connect.ConnectToNewBridge"); }
    void SetManualBridge(std::shared_ptr<Bridge>) override { journal->Add("connect.SetManualBridge"); }
    void ResetBridge() override { journal->Add("connect.ResetBridge"); }
    void ResetAll() override { journal->Add("connect.ResetAll"); }
    void SelectGroup(std::string groupId) override { journal->Add("connect.SelectGroup " + groupId); }
    void Activate(std::shared_ptr<IStream>) override { journal->Add("connect.Activate"); }
    void Deactivate(std::shared_ptr<IStream> stream) override {
        journal->Add("connect.Deactivate");
        deactivated = stream;
    }
    void Abort() override { journal->Add("connect.Abort"); }
    void OnBridgeMonitorEvent(const FeedbackMessage& message) override {
        journal->Add("connect.MonitorEvent " + std::to_string(message.GetId()));
    }
    void OnFeedbackMessage(const FeedbackMessage& message) override { Deliver(message); }
    void SetFeedbackMessageCallback(const std::function<void(const FeedbackMessage&)>& callback) override {
        feedback = callback;
    }
    void WaitUntilFinished() override { journal->Add("connect.Wait"); }
    bool IsFinished() override { return true; }
    int GetConnectionOutcome() override { return outcome; }

    void Deliver(const FeedbackMessage& message) { feedback(message); }

    std::shared_ptr<Journal> journal;
    std::function<void(const FeedbackMessage&)> feedback;
    std::shared_ptr<IStream> deactivated;
    std::atomic<int> outcome{ConnectionOutcome::ReadyToStream};
};

}  // namespace qirstream::facade_test
