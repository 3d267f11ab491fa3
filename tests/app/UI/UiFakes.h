#pragma once

#include <QCoreApplication>
#include <QTranslator>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Platform/Executor.h"
#include "Source/UI/ISceneCardHost.h"
#include "Source/UI/ISceneLightApi.h"

namespace UiTest {

// Runs the executor's main-thread passes (as the application's update tick does) and Qt events
// until the condition holds or the time is up.
inline bool PumpUntil(Util::Executor& executor, const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        executor.RunMainThreadTasks();
        QCoreApplication::processEvents();
        std::this_thread::yield();
    }
    return true;
}

// Runs everything queued so far on the worker, then the main-thread passes that it produced.
inline void Drain(Util::Executor& executor) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    executor.QueueAsyncTask([done] { done->store(true); });
    PumpUntil(executor, [done] { return done->load(); });
    executor.RunMainThreadTasks();
    executor.RunMainThreadTasks();
}

// The English catalogue's few texts that tests read.
class EnglishTranslator : public QTranslator {
public:
    QString translate(const char*, const char* source, const char*, int) const override {
        const QString text = QString::fromUtf8(source);
        if (text == "L-Scene %s%d") {
            return "Scene %s%d";
        }
        if (text == "L-Create scene") {
            return "Create scene";
        }
        return QString();
    }
    bool isEmpty() const override { return false; }
};

// The application object's side of the scene screens, with a real default configuration.
class FakeSceneHost : public Corvane::ISceneCardHost {
public:
    explicit FakeSceneHost(const std::string& folder)
        : configuration(Corvane::Config::CreateDefaultConfiguration(folder)) {}

    std::shared_ptr<Corvane::Config::Configuration> GetConfiguration() override { return configuration; }
    int AddWarningMessage(const QString& text) override {
        warnings.push_back(text);
        return static_cast<int>(warnings.size()) - 1;
    }
    void ShowWarningMessage(int index) override { shownWarnings.push_back(index); }
    void UpdateScenesCount() override { ++scenesCountUpdates; }

    std::shared_ptr<Corvane::Config::Configuration> configuration;
    std::vector<QString> warnings;
    std::vector<int> shownWarnings;
    int scenesCountUpdates = 0;
};

// Records the light API calls; the zone's scenes and lights are set by the test. Thread-safe:
// the controller calls it from the worker too.
class FakeSceneLightApi : public Corvane::ISceneLightApi {
public:
    qirstream::SceneListPtr GetZoneScenes() override {
        std::lock_guard<std::mutex> lock(mutex);
        return scenes ? std::make_shared<qirstream::SceneList>(*scenes) : nullptr;
    }
    qirstream::LightListPtr GetZoneLights() override {
        std::lock_guard<std::mutex> lock(mutex);
        return lights;
    }
    void CreateZoneScene(const std::string& name, const Corvane::SceneLightStates& states,
                         const std::string& imageId) override {
        Record("CreateZoneScene " + name + " " + imageId);
        std::lock_guard<std::mutex> lock(mutex);
        created = states;
    }
    void CreateZoneSceneFromColors(const std::string& name, const std::vector<Corvane::SceneLightColor>& colors,
                                   const std::string& imageId) override {
        Record("CreateZoneSceneFromColors " + name + " " + std::to_string(colors.size()) + " " + imageId);
    }
    void UpdateScene(const std::string& id, const Corvane::SceneLightStates& states, const std::string& name) override {
        Record("UpdateScene " + id + " " + name + " " + std::to_string(states.size()));
    }
    void DeleteScene(const std::string& id) override { Record("DeleteScene " + id); }
    void RecallScene(const std::string& id) override { Record("RecallScene " + id); }
    void RecallDynamicScene(const std::string& id) override { Record("RecallDynamicScene " + id); }
    void SetLightBrightness(const std::string& id, float brightness) override {
        Record("SetLightBrightness " + id + " " + std::to_string(brightness));
    }
    void SetAreaBrightness(double brightness) override { Record("SetAreaBrightness " + std::to_string(brightness)); }
    void SetLightColor(const std::string& id, double, double) override { Record("SetLightColor " + id); }
    void SetLightGradient(const std::string& id, const std::vector<std::pair<double, double>>& points) override {
        Record("SetLightGradient " + id + " " + std::to_string(points.size()));
    }
    void SetLightColorAndBrightness(const std::string& id, double, double, double brightness) override {
        Record("SetLightColorAndBrightness " + id + " " + std::to_string(brightness));
    }
    void SetLightOn(const std::string& id, bool on) override { Record("SetLightOn " + id + (on ? " on" : " off")); }

    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> lock(mutex);
        return calls;
    }
    void SetScenes(qirstream::SceneListPtr list) {
        std::lock_guard<std::mutex> lock(mutex);
        scenes = std::move(list);
    }
    void SetLights(qirstream::LightListPtr list) {
        std::lock_guard<std::mutex> lock(mutex);
        lights = std::move(list);
    }

    std::mutex mutex;
    qirstream::SceneListPtr scenes;
    qirstream::LightListPtr lights;
    std::vector<std::string> calls;
    Corvane::SceneLightStates created;

private:
    void Record(const std::string& call) {
        std::lock_guard<std::mutex> lock(mutex);
        calls.push_back(call);
    }
};

}  // namespace UiTest

#include "Source/UI/IPreferencesHost.h"

namespace UiTest {

class FakeBackgroundLighting : public Corvane::IBackgroundLighting {
public:
    void SetBackgroundLighting(bool enabled, const std::string& modeName) override { values[modeName] = enabled; }
    bool GetBackgroundLighting(const std::string& modeName) override { return values[modeName]; }
    std::map<std::string, bool> values;
};

// The application object's side of the preference screens, recording usage events.
class FakePreferencesHost : public Corvane::IPreferencesHost {
public:
    explicit FakePreferencesHost(const std::string& folder)
        : configuration(Corvane::Config::CreateDefaultConfiguration(folder)) {}
    std::shared_ptr<Corvane::Config::Configuration> GetConfiguration() override { return configuration; }
    void TrackEvent(unsigned int eventId) override { events.push_back(eventId); }
    std::shared_ptr<Corvane::IBackgroundLighting> GetBackgroundLighting() override { return lighting; }

    std::shared_ptr<Corvane::Config::Configuration> configuration;
    std::shared_ptr<FakeBackgroundLighting> lighting = std::make_shared<FakeBackgroundLighting>();
    std::vector<unsigned int> events;
};

}  // namespace UiTest

#include "Source/UI/IUserMessageHost.h"

namespace UiTest {

class FakeUserMessageHost : public Corvane::IUserMessageHost {
public:
    explicit FakeUserMessageHost(const std::string& folder)
        : configuration(Corvane::Config::CreateDefaultConfiguration(folder)) {}
    std::shared_ptr<Corvane::Config::Configuration> GetConfiguration() override { return configuration; }
    bool IsStreaming() override { return streaming; }
    bool FetchMessages(const std::function<void(bool, unsigned int)>&) override {
        ++fetches;
        return true;
    }
    void ShowMainWindow() override { calls.emplace_back("ShowMainWindow", std::chrono::steady_clock::now()); }
    void OpenSettings(int section) override {
        calls.emplace_back("OpenSettings " + std::to_string(section), std::chrono::steady_clock::now());
    }

    std::shared_ptr<Corvane::Config::Configuration> configuration;
    bool streaming = false;
    int fetches = 0;
    std::vector<std::pair<std::string, std::chrono::steady_clock::time_point>> calls;
};

// Shows nothing; keeps each notification with its click handler and its report of being shown.
class FakeNotificationClient : public Corvane::INotificationClient {
public:
    struct Shown {
        std::string title;
        std::string message;
        Corvane::OSNotificationType type;
        int durationMs;
        std::function<void(const std::string&)> onClick;
        std::function<void(bool)> onShown;
    };
    void ShowNotification(const std::string& title, const std::string& message, Corvane::OSNotificationType type,
                          int durationMs, const std::function<void(const std::string&)>& onClick, const std::string&,
                          const std::function<void(bool)>& onShown) override {
        shown.push_back({title, message, type, durationMs, onClick, onShown});
    }
    std::vector<Shown> shown;
};

}  // namespace UiTest

#include "Source/Graphics/GraphicsDriver.h"
#include "Source/UI/ISettingsHost.h"

namespace UiTest {

class FakeSettingsHost : public Corvane::ISettingsHost {
public:
    explicit FakeSettingsHost(const std::string& folder)
        : configuration(Corvane::Config::CreateDefaultConfiguration(folder)) {}
    std::shared_ptr<Corvane::Config::Configuration> GetConfiguration() override { return configuration; }
    void TrackEvent(unsigned int eventId) override { events.push_back(eventId); }
    std::shared_ptr<Corvane::IBackgroundLighting> GetBackgroundLighting() override { return lighting; }
    bool SetSyncDelay(int frames) override {
        syncDelays.push_back(frames);
        configuration->GetCoreConfig().SetSyncDelay(static_cast<unsigned int>(frames));
        return true;
    }
    std::optional<std::vector<Corvane::InferenceAdapter>> GetInferenceAdapters() override { return adapters; }
    void AppScaleReseted(float scale) override { resetScales.push_back(scale); }
    std::vector<Util::Display> EnumerateDisplays() override { return displays; }
    std::shared_ptr<Corvane::IDisplayCapture> GetDisplayCapture() override { return capture; }
    void SetScreenCount(int count) override { screenCount = count; }
    void SetCaptureZoneResetted(bool resetted) override { zoneResets += resetted ? 1 : 0; }

    class FakeCapture : public Corvane::IDisplayCapture {
    public:
        void SetDisplays(const std::vector<Util::Display>& list) override {
            if (!list.empty()) {
                captured = list;
            }
        }
        std::vector<Util::Display> GetDisplays() override { return captured; }
        std::vector<Util::Display> captured;
    };
    std::shared_ptr<Corvane::IAudioSourceService> GetAudioService() override { return audioService; }
    std::shared_ptr<Corvane::IAudioSourceCapture> GetAudioCapture() override { return audioCapture; }
    std::shared_ptr<Graphics::IGraphicsDriver> GetGraphicsDriver() override { return driver; }

    class FakeAudioService : public Corvane::IAudioSourceService {
    public:
        std::vector<Corvane::AudioSource> GetSources() override { return sources; }
        void RegisterSink(const std::weak_ptr<Corvane::IAudioSourceSink>& registered) override { sink = registered; }
        std::vector<Corvane::AudioSource> sources;
        std::weak_ptr<Corvane::IAudioSourceSink> sink;
    };
    class FakeAudioCapture : public Corvane::IAudioSourceCapture {
    public:
        void SetAudioSource(const Corvane::AudioSource& source) override { chosen.push_back(source.uid); }
        std::vector<std::wstring> chosen;
    };
    std::shared_ptr<FakeAudioService> audioService = std::make_shared<FakeAudioService>();
    std::shared_ptr<FakeAudioCapture> audioCapture = std::make_shared<FakeAudioCapture>();
    std::shared_ptr<Graphics::GraphicsDriver> driver = std::make_shared<Graphics::GraphicsDriver>();
    std::vector<Util::Display> displays;
    std::shared_ptr<FakeCapture> capture = std::make_shared<FakeCapture>();
    int screenCount = -1;
    int zoneResets = 0;

    std::shared_ptr<Corvane::Config::Configuration> configuration;
    std::shared_ptr<FakeBackgroundLighting> lighting = std::make_shared<FakeBackgroundLighting>();
    std::optional<std::vector<Corvane::InferenceAdapter>> adapters =
        std::vector<Corvane::InferenceAdapter>{{1, "CPU only"}, {2, "CPU and GPU"}};
    std::vector<unsigned int> events;
    std::vector<int> syncDelays;
    std::vector<float> resetScales;
};

}  // namespace UiTest
