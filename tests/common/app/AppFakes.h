#pragma once

#include "Source/Backend/ICrashDumpClient.h"
#include "Source/Backend/IOnlineServices.h"
#include "Source/Backend/IUpdateClient.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Light/Sync/IGraphicsLightSynchronizer.h"
#include "Source/Platform/CoreServiceMakers.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/UI/App/TarvoAppEnvironment.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/FeedbackMessage.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Corvane::test {

// What the fakes were asked, in order; shared by all fakes of one application object.
class Journal {
public:
    void Record(const std::string& entry) {
        std::lock_guard<std::mutex> lock(mutex);
        entries.push_back(entry);
    }
    std::vector<std::string> Entries() const {
        std::lock_guard<std::mutex> lock(mutex);
        return entries;
    }
    // The position of the first entry, or -1.
    int IndexOf(const std::string& entry) const {
        const auto all = Entries();
        for (size_t i = 0; i < all.size(); ++i) {
            if (all[i] == entry) return static_cast<int>(i);
        }
        return -1;
    }
    bool Has(const std::string& entry) const { return IndexOf(entry) >= 0; }

private:
    mutable std::mutex mutex;
    std::vector<std::string> entries;
};

// A light API with one bridge whose areas appear once Connect was called. It keeps the feedback
// listeners and delivers queued messages to them as the light API does: one message per
// ProcessFeedback (the update pump), to every listener whose non-empty filters accept it, in
// registration order. Connect queues the messages of a connection procedure that ends connected.
class FakeLightApi : public Qir::IQirAPI {
public:
    using Message = qirstream::FeedbackMessage;

    explicit FakeLightApi(Journal& journal) : journal(journal) {}

    void Connect(bool async) override {
        journal.Record(std::string("light: Connect ") + (async ? "async" : "sync"));
        connected = true;
        for (const auto id : {Message::ID_USERPROCEDURE_STARTED, Message::ID_DONE_COMPLETED,
                              Message::ID_USERPROCEDURE_FINISHED}) {
            queued.emplace_back(Message::REQUEST_TYPE_CONNECT, id, ConnectedBridge());
        }
    }

    // A paired bridge that answers.
    static qirstream::BridgePtr ConnectedBridge() {
        auto bridge = std::make_shared<qirstream::Bridge>(std::make_shared<qirstream::BridgeSettings>());
        bridge->SetId("B0B0B0FFFE000001");
        bridge->SetHostAndPort("127.0.0.1", "");
        bridge->SetModelId("KWZ002");
        bridge->SetUser("user");
        bridge->SetIsAuthorized(true);
        bridge->SetIsValidIp(true);
        return bridge;
    }

    void Deliver(const Message& message) {
        const auto accepts = [](const auto& set, size_t value) {
            return set.none() || (value < set.size() && set.test(value));
        };
        for (const auto& listener : listeners) {
            if (accepts(listener.ids, message.GetId()) && accepts(listener.requestTypes, message.GetRequestType()) &&
                accepts(listener.feedbackTypes, message.GetFeedbackType())) {
                listener.callback(message);
            }
        }
    }
    void Deliver(Message::RequestType request, Message::Id id, const qirstream::BridgePtr& bridge = nullptr) {
        Deliver(Message(request, id, bridge ? bridge : ConnectedBridge()));
    }
    void Activate(bool async) override { journal.Record(std::string("light: Activate ") + (async ? "async" : "sync")); }
    void Deactivate(bool async) override {
        journal.Record(std::string("light: Deactivate ") + (async ? "async" : "sync"));
    }
    int32_t GetAreaCount() override { return connected ? areaCount : 0; }
    bool SelectArea(int32_t index, bool) override {
        journal.Record("light: SelectArea " + std::to_string(index));
        selected = index;
        return true;
    }
    int32_t GetSelectedAreaIndex() override { return selected; }
    bool ProcessFeedback() override {
        if (queued.empty()) {
            return false;
        }
        const Message message = queued.front();
        queued.pop_front();
        Deliver(message);
        return true;
    }
    std::shared_ptr<Qir::IQirMessageHandler> AddFeedbackListener(const Qir::FeedbackCallback& callback,
                                                                 const Qir::FeedbackIdMask& ids,
                                                                 const Qir::RequestTypeMask& requestTypes,
                                                                 const Qir::FeedbackTypeMask& feedbackTypes) override {
        journal.Record("light: AddFeedbackListener");
        listeners.push_back({callback, ids, requestTypes, feedbackTypes});
        return {};
    }
    void SetAreaOn(bool on) override { journal.Record(std::string("light: SetAreaOn ") + (on ? "on" : "off")); }

    using PaletteColor = Qir::PaletteColor;
    using SceneLightStates = Qir::SceneLightStates;
    using EntertainmentArea = Qir::EntertainmentArea;
    using Gradient = Qir::Gradient;
    void ConnectToNewBridge() override {  }
    bool ConnectToKnownBridge(const std::string&) override { return false; }
    void ConnectToBridgeWithIp(const std::string&) override {  }
    void DeleteAllBridges(bool) override {  }
    int32_t GetKnownBridgeCount() override { return knownBridges; }
    std::shared_ptr<qirstream::QirStream> GetStream() override { return {}; }
    void GetAreas(int32_t&, std::vector<EntertainmentArea>&) override {  }
    std::string GetActiveBridgeName() override { return {}; }
    EntertainmentArea GetSelectedArea() override { return {}; }
    float GetSelectedAreaBrightness() override { return 0.0f; }
    bool GetArea(int32_t, EntertainmentArea&) override { return false; }
    int32_t GetAreaIndex(const std::string&) override { return 0; }
    void SetSelectedAreaBrightness(float) override {  }
    int32_t GetCurrentAreaIndex() override { return 0; }
    bool AreSelectedAreaLightsReachable(std::string& lightName) override {
        lightName = unreachableLight;
        return unreachableLight.empty();
    }
    int32_t GetReachableLightCount(const qirstream::GroupPtr&) override { return 0; }
    bool IsActiveBridgeVornV2() override { return false; }
    void LinkAreaToZone(int32_t, const std::string&) override {  }
    void DeleteAreaZone(int32_t) override {  }
    void CreatePaletteScene(const std::string&, const std::vector<PaletteColor>&, const std::string&) override {  }
    void CreateScene(const std::string&, const SceneLightStates&, const std::string&) override {  }
    void DeleteScene(const std::string&) override {  }
    std::string FindAreaZone(int32_t) override { return {}; }
    void UpdateScene(const std::string&, const SceneLightStates&, const std::string&) override {  }
    void SetLightBrightness(const std::string&, float) override {  }
    void SetAreaBrightness(double) override {  }
    void SetLightColor(const std::string&, double, double) override {  }
    void SetLightGradient(const std::string&, const Gradient&) override {  }
    void SetLightColorAndBrightness(const std::string&, double, double, double) override {  }
    void SetLightOn(const std::string&, bool) override {  }
    void RecallScene(const std::string&) override {  }
    void SetAreaScene(const std::string&) override {  }
    void SetAreaBrightnessAndColor(double, double, double) override {  }
    void RecallDynamicScene(const std::string&) override {  }
    qirstream::LightListPtr GetLinkedZoneLights() override { return {}; }
    qirstream::SceneListPtr GetLinkedZoneScenes() override { return {}; }
    qirstream::LightListPtr GetSelectedAreaLights() override { return {}; }
    qirstream::GroupPtr GetSelectedAreaGroup() override { return {}; }
    bool HasDynamicLights(const std::string&) override { return false; }
    void AddAreaListener(const std::function<void()>& listener) override { areaListeners.push_back(listener); }
    void AddStreamListener(const StreamListener&) override {  }

    struct Listener {
        Qir::FeedbackCallback callback;
        Qir::FeedbackIdMask ids;
        Qir::RequestTypeMask requestTypes;
        Qir::FeedbackTypeMask feedbackTypes;
    };

    Journal& journal;
    int32_t areaCount = 1;
    bool connected = false;
    int32_t selected = -1;
    std::vector<Listener> listeners;
    std::vector<std::function<void()>> areaListeners;
    std::deque<Message> queued;
    std::string unreachableLight;
    int32_t knownBridges = 1;
};

class FakeSynchronizer : public Qir::IGraphicsLightSynchronizer {
public:
    explicit FakeSynchronizer(Journal& journal) : journal(journal) {}
    void Start() override { journal.Record("synchroniser: Start"); }
    void Stop() override { journal.Record("synchroniser: Stop"); }
    void SetMode(const std::string& mode) override { journal.Record("synchroniser: SetMode " + mode); }
    void GetAreaColor(unsigned area, double& r, double& g, double& b) override {
        r = area == 10 ? 1.0 : 0.0;
        g = area == 9 ? 1.0 : 0.0;
        b = area == 8 ? 1.0 : 0.0;
    }
    unsigned GetCaptureOptionCount() override { return 0; }
    void SetCaptureOption(const std::string&, const std::string&) override {  }
    void SetScreenCount(int) override {  }
    unsigned GetAreaCount() override { return 0; }
    void SetAnalyserParameter(int, float) override {  }
    unsigned GetPreset() override { return 0; }
    void SetPreset(unsigned) override {  }
    bool GetWithAudio() override { return false; }
    void SetWithAudio(bool) override {  }
    void SetTrimeanSamples(unsigned) override {  }
    void SetUseOpenCL(bool) override {  }
    bool GetUseOpenCL() override { return false; }
    double GetAverageFps() override { return 0; }
    float GetSlowdownRatio() override { return 0; }
    void SetSyncDelay(int) override {  }
    void SetBackgroundLighting(bool, const std::string&) override {  }
    bool GetBackgroundLighting(const std::string&) override { return false; }
    void SetSmoothingSuspended(bool) override {  }
    void SetAudioDebugger(std::weak_ptr<Audio::IAudioAnalyserDebugger>) override {  }
    void GetAnalysedAreas(std::vector<Graphics::AnalyzedArea>&, std::vector<std::vector<Graphics::AnalyzedArea>>&) override {  }

    Journal& journal;
};

class FakeCapturer : public ScreenCapture::IMultiScreenCapturer {
public:
    explicit FakeCapturer(Journal& journal) : journal(journal) {}
    ScreenCapture::CaptureError SetDisplays(const std::vector<Util::Display>&) override {
        journal.Record("capturer: SetDisplays");
        return ScreenCapture::None;
    }
    ScreenCapture::CaptureError Capture(const Util::TRect<int>&) override {
        ++captures;
        return ScreenCapture::None;
    }
    bool IsAsync() override { return false; }
    void Start(const std::int64_t& interval, const Util::TRect<int>&, ScreenCapture::CaptureErrorCallback callback) override {
        journal.Record("capturer: Start " + std::to_string(interval));
        onError = std::move(callback);
    }
    void Stop() override { journal.Record("capturer: Stop"); }
    void GetDisplays(std::vector<Util::Display>&) override {  }
    std::shared_ptr<Graphics::IBitmap> CapturePrivate(int&, const Util::TRect<int>&) override { return {}; }
    void SetZone(const Util::TRect<int>&) override {  }
    void SetInterval(const std::int64_t&) override {  }
    void AddSink(const std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink>&) override {  }
    void RemoveSink(const std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink>&) override {  }

    Journal& journal;
    std::atomic<int> captures{0};
    ScreenCapture::CaptureErrorCallback onError;
};

// How the fake update service answers a check.
enum class UpdateCheck { answersNoUpdate, neverAnswers, cannotStart };

class FakeUpdateClient : public Backend::IUpdateClient {
public:
    FakeUpdateClient(Journal& journal, UpdateCheck behaviour) : journal(journal), behaviour(behaviour) {}
    ~FakeUpdateClient() override {
        if (answer.joinable()) answer.join();
    }
    bool CheckForUpdate(CheckHandler handler, const std::string&, std::optional<std::chrono::seconds> bound) override {
        journal.Record("update: CheckForUpdate");
        finishWithin = bound;
        if (behaviour == UpdateCheck::cannotStart) return false;
        pending = std::move(handler);
        if (behaviour == UpdateCheck::answersNoUpdate) {
            // Answers on a thread of its own, as the real client does.
            answer = std::thread([this] { pending(false, "", false, true); });
        }
        return true;
    }
    void Answer(bool available) {
        if (answer.joinable()) answer.join();
        answer = std::thread([this, available] { pending(available, "9.9.9", false, true); });
    }
    // The check did not reach the service.
    void AnswerUnreached() {
        if (answer.joinable()) answer.join();
        answer = std::thread([this] { pending(false, "", false, false); });
    }
    void DownloadUpdate(DoneHandler, ProgressHandler) override {}
    uint32_t GetDownloadProgress() override { return 0; }
    bool IsBetaUser() override { return false; }
    bool FetchReleaseNotes(NotesHandler, const std::string&, const std::string&) override { return false; }
    bool IsReleaseChannel() override { return true; }

    Journal& journal;
    UpdateCheck behaviour;
    CheckHandler pending;
    std::optional<std::chrono::seconds> finishWithin;
    std::thread answer;
};

// Counts the uploads it is asked for (outside the journal: the upload timer runs in every test).
class FakeCrashDumpClient : public Backend::ICrashDumpClient {
public:
    void UploadCrashDump(const std::string&, const std::string&, const std::string&, bool,
                         std::function<void(bool)>) override {
        ++uploads;
    }
    std::atomic<int> uploads{0};
};

class FakeOnlineServices : public Backend::IOnlineServices {
public:
    FakeOnlineServices(Journal& journal, UpdateCheck behaviour)
        : journal(journal), updateClient(std::make_shared<FakeUpdateClient>(journal, behaviour)) {}
    void Stop() override { journal.Record("online: Stop"); }
    std::shared_ptr<Backend::ICrashDumpClient> GetCrashDumpClient() override { return crashDumpClient; }
    std::shared_ptr<Backend::IUpdateClient> GetUpdateClient() override { return updateClient; }
    std::shared_ptr<Backend::IMessagingClient> GetMessagingClient() override { return {}; }

    Journal& journal;
    std::shared_ptr<FakeUpdateClient> updateClient;
    std::shared_ptr<FakeCrashDumpClient> crashDumpClient = std::make_shared<FakeCrashDumpClient>();
};

// An environment of recording fakes: every service the application object makes is recorded in
// the journal when it is made and released.
struct FakeEnvironment {
    FakeEnvironment(UpdateCheck check = UpdateCheck::answersNoUpdate, std::wstring version = L"1.2.3")
        : lightApi(std::make_shared<FakeLightApi>(journal)),
          synchronizer(std::make_shared<FakeSynchronizer>(journal)),
          capturer(std::make_shared<FakeCapturer>(journal)),
          onlineServices(std::make_shared<FakeOnlineServices>(journal, check)),
          version(std::move(version)) {}

    TarvoAppEnvironment Make() {
        TarvoAppEnvironment environment;
        auto& makers = environment.coreMakers;
        makers.makeGraphicsDriver = [this](const std::shared_ptr<Core::ICoreAccess>&) {
            journal.Record("make graphics driver");
            return std::shared_ptr<Graphics::IGraphicsDriver>();
        };
        makers.makeAudioService = [this](Core::ICoreAccess*) {
            journal.Record("make audio service");
            return std::make_pair(std::shared_ptr<Audio::IAudioService>(), 1);
        };
        makers.releaseAudioService = [this](const std::shared_ptr<Audio::IAudioService>&) {
            journal.Record("release audio service");
        };
        makers.makeLightApi = [this](const std::shared_ptr<Core::ICoreAccess>&,
                                     const std::shared_ptr<Qir::NetworkMonitor>&) {
            journal.Record("make light api");
            return std::shared_ptr<Qir::IQirAPI>(lightApi);
        };
        makers.releaseLightApi = [this](const std::shared_ptr<Qir::IQirAPI>&) { journal.Record("release light api"); };
        makers.processNextFeedback = [](Qir::IQirAPI& api) { return api.ProcessFeedback(); };
        makers.makeProcessExplorer = [this] {
            journal.Record("make process explorer");
            return std::shared_ptr<Util::IProcessExplorer>();
        };
        makers.makeScreenCapturer = [this](const std::shared_ptr<Core::ICoreAccess>&) {
            journal.Record("make screen capturer");
            return std::shared_ptr<ScreenCapture::IMultiScreenCapturer>(capturer);
        };
        environment.makeNetworkMonitor = [this] {
            journal.Record("make network monitor");
            return std::shared_ptr<Qir::NetworkMonitor>();
        };
        environment.makeOnlineServices = [this](const std::shared_ptr<Core::ICoreAccess>&) {
            journal.Record("make online services");
            return std::shared_ptr<Backend::IOnlineServices>(onlineServices);
        };
        environment.makeGraphicsSynchronizer = [this](const std::shared_ptr<Core::ICoreAccess>&) {
            journal.Record("make graphics synchroniser");
            return std::shared_ptr<Qir::IGraphicsLightSynchronizer>(synchronizer);
        };
        environment.isSystemTrayAvailable = [] { return false; };
        environment.appVersion = [this] { return version; };
        return environment;
    }

    Journal journal;
    std::shared_ptr<FakeLightApi> lightApi;
    std::shared_ptr<FakeSynchronizer> synchronizer;
    std::shared_ptr<FakeCapturer> capturer;
    std::shared_ptr<FakeOnlineServices> onlineServices;
    std::wstring version;
};

}  // namespace Corvane::test
