#pragma once

#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/IProcessExplorer.h"
#include "Source/Tracker/IAppControl.h"

#include "common/qt/EventLoop.h"

#include <future>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

// The application core as the trackers see it: records every call in order and keeps the sync
// state that its switches change.
class FakeAppControl : public Corvane::IAppControl {
public:
    bool IsConnected() const override { return connected; }
    bool IsStreaming() const override { return streaming; }
    int GetAppMode() const override { return appMode; }
    void SetAppMode(int mode) override {
        calls.push_back("SetAppMode " + std::to_string(mode));
        appMode = mode;
    }
    void SetPreset(int preset) override { calls.push_back("SetPreset " + std::to_string(preset)); }
    void SetSelectedArea(int index) override { calls.push_back("SetSelectedArea " + std::to_string(index)); }
    void SetWithAudio(bool on) override { calls.push_back(std::string("SetWithAudio ") + (on ? "1" : "0")); }
    void SetStreaming(bool on, Corvane::SyncReason reason, bool flag, bool notify) override {
        calls.push_back(std::string("SetStreaming ") + (on ? "1 " : "0 ") + std::to_string(static_cast<int>(reason)) +
                        (flag ? " 1" : " 0") + (notify ? " 1" : " 0"));
        if (connected || !on) {
            streaming = on;
        }
    }
    void SelectCaptureOption(const std::string& option, const std::string& mode) override {
        calls.push_back("SelectCaptureOption " + option + " / " + mode);
    }
    bool IsMainWindowVisible() const override { return mainWindowVisible; }
    int GetAreaIndexById(const std::string& id) const override {
        const auto found = areas.find(id);
        return found == areas.end() ? -1 : found->second;
    }
    bool GetAreaIdByIndex(int index, std::string& id) const override {
        for (const auto& [areaId, areaIndex] : areas) {
            if (areaIndex == index) {
                id = areaId;
                return true;
            }
        }
        return false;
    }

    int AddWarningMessage(const QString& text) override {
        warnings.push_back(text.toStdString());
        return static_cast<int>(warnings.size()) - 1;
    }
    void TrackEvent(size_t eventId, const Analytics::EventArguments& arguments) override {
        std::string event = "event " + std::to_string(eventId);
        for (const auto& argument : arguments) {
            event += " " + argument.Text();
        }
        events.push_back(event);
    }

    bool connected = true;
    bool streaming = false;
    int appMode = 0;
    bool mainWindowVisible = true;
    std::map<std::string, int> areas;
    std::vector<std::string> calls;
    std::vector<std::string> warnings;
    std::vector<std::string> events;
};

// A process explorer whose answers the test sets. The application listing waits for the test to
// release it, so a test can look at the tracker while a listing is pending.
class ScriptedProcessExplorer : public Util::IProcessExplorer {
public:
    ~ScriptedProcessExplorer() override {
        Release();
        for (auto& worker : workers) {
            worker.join();
        }
    }
    void GetAppListAsync(std::future<void>& future, std::vector<Util::Process>* list) override {
        auto promise = std::make_shared<std::promise<void>>();
        future = promise->get_future();
        ++listings;
        std::vector<Util::Process> answer = appList;
        std::shared_future<void> gate = released;
        workers.emplace_back([promise, list, answer, gate] {
            gate.wait();
            *list = answer;
            promise->set_value();
        });
    }
    void GetProcessListAsync(std::future<void>& future, std::vector<Util::Process>*) override {
        std::promise<void> done;
        future = done.get_future();
        done.set_value();
    }
    bool IsAlive(const Util::Process&) override { return true; }
    void GetFrontmostApp(Util::Process& process) override {
        ++foregroundQueries;
        process = foreground;
    }
    void Reserved() override {}
    Util::TRect<int32_t> GetWindowRect(const Util::Process&) override { return {}; }
    bool GetAppByBundleId(const std::string&, Util::Process&) override { return false; }

    void Release() {
        std::lock_guard<std::mutex> lock(mutex);
        if (!releasedOnce) {
            releasedOnce = true;
            gatePromise.set_value();
        }
    }

    Util::Process foreground;
    std::vector<Util::Process> appList;
    int foregroundQueries = 0;
    int listings = 0;

private:
    std::mutex mutex;
    bool releasedOnce = false;
    std::promise<void> gatePromise;
    std::shared_future<void> released = gatePromise.get_future().share();
    std::vector<std::thread> workers;
};

// The service locator with only the services a test gives it.
class FakeCoreAccess : public Core::ICoreAccess {
public:
    std::weak_ptr<Core::ICoreHandler> GetCoreHandler() override { return {}; }
    std::shared_ptr<Util::IProcessExplorer> GetProcessExplorer() override { return explorer; }
    std::shared_ptr<ScreenCapture::IMultiScreenCapturer> GetScreenCapturer() override { return capturer; }
    std::shared_ptr<Graphics::IGraphicsDriver> GetGraphicsDriver() override { return {}; }
    std::shared_ptr<AudioCapture::IAudioCapturer> GetAudioCapturer() override { return {}; }
    std::shared_ptr<Core::Config::ICoreConfigProvider> GetConfiguration() override { return {}; }
    std::shared_ptr<Qir::IQirAPI> GetQirAPI() override { return lightApi; }
    std::shared_ptr<Util::Executor> GetExecutor() override { return executor; }
    std::shared_ptr<Audio::IAudioService> GetAudioService() override { return {}; }

    std::shared_ptr<Util::IProcessExplorer> explorer;
    std::shared_ptr<ScreenCapture::IMultiScreenCapturer> capturer;
    std::shared_ptr<Util::Executor> executor;
    std::shared_ptr<Qir::IQirAPI> lightApi;
};

}  // namespace corvane::test

namespace corvane::test {

// Counts a signal's emissions and keeps the last argument.
template <typename Argument = std::nullptr_t>
struct SignalRecord {
    int count = 0;
    Argument last{};
};

}  // namespace corvane::test

