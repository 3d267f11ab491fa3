#pragma once

#include "tests/common/app/AppFakes.h"

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/UI/App/TarvoApp.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/wait/SanitizerPace.h"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/Executor.h"

#include <atomic>

#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace Corvane::test {

// A light API whose bridge has entertainment areas and which records the brightness and on/off
// requests the application sends.
class AreaLightApi : public FakeLightApi {
public:
    explicit AreaLightApi(Journal& journal) : FakeLightApi(journal) {}

    void GetAreas(int32_t& selectedIndex, std::vector<EntertainmentArea>& list) override {
        selectedIndex = selected;
        list.clear();
        if (!connected) return;
        for (int index = 0; index < areaCount; ++index) {
            EntertainmentArea area;
            area.Id = "group-" + std::to_string(index);
            area.Name = "Area " + std::to_string(index);
            area.BrightnessState = 0.5;
            area.Brightness = 1.0f;
            area.OnState = true;
            area.LightCount = 3;
            list.push_back(area);
        }
    }
    int32_t GetCurrentAreaIndex() override { return selected; }
    void SetAreaBrightness(double brightness) override {
        std::lock_guard<std::mutex> lock(mutex);
        brightnessRequests.push_back(brightness);
    }
    void SetAreaOn(bool on) override {
        std::lock_guard<std::mutex> lock(mutex);
        onRequests.push_back(on);
    }
    void LinkAreaToZone(int32_t index, const std::string& zoneId) override {
        journal.Record("light: LinkAreaToZone " + std::to_string(index) + " '" + zoneId + "'");
    }
    void DeleteAreaZone(int32_t index) override { journal.Record("light: DeleteAreaZone " + std::to_string(index)); }
    std::vector<double> BrightnessRequests() {
        std::lock_guard<std::mutex> lock(mutex);
        return brightnessRequests;
    }
    std::vector<bool> OnRequests() {
        std::lock_guard<std::mutex> lock(mutex);
        return onRequests;
    }

private:
    std::mutex mutex;
    std::vector<double> brightnessRequests;
    std::vector<bool> onRequests;
};

// An application object on recording fakes, started silently with accepted terms so that it
// connects to the fake bridge; two areas, the first one selected.
class AppControlsRig : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        folder = std::filesystem::temp_directory_path() /
                 ("corvane-controls-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        configuration = Config::CreateDefaultConfiguration(folder.string());
        configuration->GetCoreConfig().GetAppMode().SetDefault("Video");
        configuration->GetAppConfig().SetAgreement(true);
        configuration->GetAppConfig().SetStartSyncAtStartup(false);
        fakes = std::make_unique<FakeEnvironment>(UpdateCheck::answersNoUpdate, L"0.0.0.0");
        areaApi = std::make_shared<AreaLightApi>(fakes->journal);
        areaApi->areaCount = 2;
        fakes->lightApi = areaApi;
    }

    void TearDown() override {
        DrainWorker();
        if (app && !app->IsQuitting()) {
            app->Shutdown();
        }
        app.reset();
        std::filesystem::remove_all(folder);
    }

    // Starts the application and waits until it is connected with the first area selected.
    void StartConnected(bool testMode = false) {
        app = std::make_shared<TarvoApp>(fakes->Make());
        ASSERT_TRUE(app->PreInit(configuration, nullptr, true, testMode));
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->IsInitialized() && app->GetConnected(); },
                                           std::chrono::seconds(10) * corvane::test::kSanitizerWaitFactor));
        ASSERT_TRUE(QMetaObject::invokeMethod(app.get(), "OnRefreshFormQirData"));
        ASSERT_TRUE(QMetaObject::invokeMethod(app.get(), "setSelectedArea", Q_ARG(int, 0)));
        ASSERT_EQ(SelectedArea().GetIndex(), 0);
    }

    // Waits until the executor's worker has finished and released every task queued so far (an area
    // selection queues a scene-card build there). A worker task that held the executor's last
    // reference would otherwise destroy the executor on its own thread during the shut-down.
    void DrainWorker() {
        // First the scene-card build that a selection starts: its results come back through the pump.
        QQmlEngine* engine = app && app->GetMainWindow() ? qmlEngine(app->GetMainWindow()) : nullptr;
        QObject* cards = engine ? engine->rootContext()->contextProperty("sceneCardController").value<QObject*>() : nullptr;
        if (cards != nullptr) {
            EXPECT_TRUE(TestQt::RunEventsUntil([&] { return !cards->property("loading").toBool(); }));
        }
        const auto core = app ? app->GetCoreAccess() : nullptr;
        const auto executor = core ? core->GetExecutor() : nullptr;
        if (!executor) return;
        auto drained = std::make_shared<std::atomic<bool>>(false);
        executor->QueueAsyncTask([drained] { *drained = true; });
        EXPECT_TRUE(TestQt::RunEventsUntil([&] { return drained->load(); }));
    }

    AreaDataObject& SelectedArea() { return *qobject_cast<AreaDataObject*>(app->GetSelectedArea()); }

    std::filesystem::path folder;
    std::shared_ptr<Config::Configuration> configuration;
    std::unique_ptr<FakeEnvironment> fakes;
    std::shared_ptr<AreaLightApi> areaApi;
    std::shared_ptr<TarvoApp> app;
};

}  // namespace Corvane::test
