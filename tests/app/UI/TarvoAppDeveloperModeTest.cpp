// Developer mode on the application object: switching it on attaches the debug views to the
// capture and the analysis, switching it off detaches them; the debug windows open from the tray.
#include "tests/common/app/AppFakes.h"

#include "Source/Audio/IAudioAnalyser.h"
#include "Source/Audio/IMusicAnalyser.h"
#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Light/Sync/IAudioLightSynchronizer.h"
#include "Source/ScreenCapture/IMultiScreenCaptureSink.h"
#include "Source/UI/AudioDebug.h"
#include "Source/UI/AudioDebugClient.h"
#include "Source/UI/CaptureDebugImage.h"
#include "Source/UI/App/TarvoApp.h"
#include "tests/common/app/GuiOnXvfb.h"
#include "FakeTray.h"
#include "DebugStreamServer.h"
#include "SolidFrame.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/ProcessOfItsOwn.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QSystemTrayIcon>

#include <filesystem>
#include <mutex>
#include <unistd.h>

namespace Corvane::test {
namespace {

// A capturer that keeps its sinks and hands them the frames the test gives it.
class SinkKeepingCapturer : public FakeCapturer {
public:
    using FakeCapturer::FakeCapturer;
    void AddSink(const std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink>& sink) override {
        std::lock_guard<std::mutex> lock(mutex);
        sinks.push_back(sink);
    }
    void RemoveSink(const std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink>& sink) override {
        std::lock_guard<std::mutex> lock(mutex);
        std::erase(sinks, sink);
    }
    // One capture pass: every sink gets the frames, under the sink lock.
    void Deliver(const ScreenCapture::FrameSet& frames) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const auto& sink : sinks) {
            sink->OnCaptureData(frames);
        }
    }
    size_t SinkCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return sinks.size();
    }

private:
    std::mutex mutex;
    std::vector<std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink>> sinks;
};

// A graphics synchroniser that reports to its audio-analyser debugger as the real one does: only
// while the weak pointer it was given is alive.
class ReportingSynchronizer : public FakeSynchronizer {
public:
    using FakeSynchronizer::FakeSynchronizer;
    void SetAudioDebugger(std::weak_ptr<Audio::IAudioAnalyserDebugger> weak) override { debugger = std::move(weak); }
    void GetAnalysedAreas(std::vector<Graphics::AnalyzedArea>& all,
                          std::vector<std::vector<Graphics::AnalyzedArea>>& displays) override {
        Graphics::AnalyzedArea left(Graphics::AreaRect{0.0f, 0.0f, 0.5f, 1.0f});
        left.trimeanColor = {1.0f, 0.0f, 0.0f, 0.0f, 1};
        all = {left};
        displays = {all};
    }
    // False when no debugger was reached.
    bool ReportEnergy(float flux) {
        const auto target = debugger.lock();
        if (!target) return false;
        target->OnEnergyData(flux, 2.0f, 1.0f, 0.5f, 0.1f, 0.1f, 100, 10000, false);
        target->OnAnalysedArea({Graphics::AnalyzedArea(Graphics::AreaRect{0.25f, 0.0f, 0.75f, 0.5f})}, 0.0f, 1.0f);
        return true;
    }
    std::weak_ptr<Audio::IAudioAnalyserDebugger> debugger;
};

class ReportingAudioSynchronizer : public Qir::IAudioLightSynchronizer {
public:
    void Start() override {}
    void Stop() override {}
    void SetPreset(unsigned) override {}
    void GetChannelColor(int, double& r, double& g, double& b) override { r = g = b = 0.0; }
    unsigned GetPalette() override { return 0; }
    void SetPalette(unsigned) override {}
    double GetAverageFps() override { return 0.0; }
    float GetSlowdownRatio() override { return 0.0f; }
    std::shared_ptr<Qir::IMusicConfig> GetMusicConfig() override { return {}; }
    void SetMusicDebugger(std::weak_ptr<Audio::IMusicAnalyserDebugger> weak) override { debugger = std::move(weak); }
    // False when no debugger was reached.
    bool ReportPeak(float peak, float level) {
        const auto target = debugger.lock();
        if (!target) return false;
        target->OnPeakLevel(peak, level);
        return true;
    }
    std::weak_ptr<Audio::IMusicAnalyserDebugger> debugger;
};

// The update service's answer on whether the user may see the debug entries.
class BetaUpdateClient : public FakeUpdateClient {
public:
    using FakeUpdateClient::FakeUpdateClient;
    bool IsBetaUser() override { return beta; }
    bool beta = true;
};

// The application object on a desktop with a notification area, on recording fakes.
class TarvoAppDeveloperModeTest : public ::testing::Test {
protected:
    void SetUp() override {
#if defined(__SANITIZE_THREAD__)
        GTEST_SKIP() << "Qt Quick's render thread and Mesa are not instrumented; the adapters' threads are "
                        "covered by the debug-view adapter suite";
#endif
        if (TestQt::RanInAChildProcess()) {
            return;
        }
        if (corvane::test::GuiOnXvfb({1280, 800, 24, {}}) == nullptr) {
            GTEST_SKIP() << "needs its own process with an X server";
        }
        tray = std::make_unique<corvane::test::FakeTray>();
        ASSERT_TRUE(tray->owned);
        ASSERT_TRUE(TestQt::RunEventsUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));
        folder = std::filesystem::temp_directory_path() /
                 ("corvane-devmode-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(folder);
        configuration = Config::CreateDefaultConfiguration(folder.string());
        capturer = std::make_shared<SinkKeepingCapturer>(fakes.journal);
        synchronizer = std::make_shared<ReportingSynchronizer>(fakes.journal);
        audioSynchronizer = std::make_shared<ReportingAudioSynchronizer>();
        updateClient = std::make_shared<BetaUpdateClient>(fakes.journal, UpdateCheck::answersNoUpdate);
        fakes.capturer = capturer;
        fakes.synchronizer = synchronizer;
        fakes.onlineServices->updateClient = updateClient;
    }

    void Start() {
        auto environment = fakes.Make();
        environment.isSystemTrayAvailable = [] { return true; };
        environment.makeAudioSynchronizer = [this](const std::shared_ptr<Core::ICoreAccess>&) {
            return std::shared_ptr<Qir::IAudioLightSynchronizer>(audioSynchronizer);
        };
        app = std::make_shared<TarvoApp>(std::move(environment));
        ASSERT_TRUE(app->PreInit(configuration, nullptr, true, false));
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->IsInitialized(); }));
        auto* engine = qobject_cast<QQmlApplicationEngine*>(qmlEngine(app->GetMainWindow()));
        ASSERT_NE(engine, nullptr);
        for (QObject* root : engine->rootObjects()) {
            auto* window = qobject_cast<QWindow*>(root);
            if (window == nullptr) continue;
            if (window->title() == "Screen capture") captureWindow = window;
            if (window->title() == "Audio Debug") audioWindow = window;
            if (window->title() == "AI Debug") aiWindow = window;
        }
        ASSERT_NE(captureWindow, nullptr);
        ASSERT_NE(audioWindow, nullptr);
        image = qobject_cast<CaptureDebugImage*>(captureWindow->property("captureImage").value<QObject*>());
        ASSERT_NE(image, nullptr);
        audioDebug = qobject_cast<AudioDebug*>(engine->rootContext()->contextProperty("audioDebug").value<QObject*>());
        audioDebugClient = qobject_cast<AudioDebugClient*>(
            engine->rootContext()->contextProperty("audioDebugClient").value<QObject*>());
        ASSERT_NE(audioDebug, nullptr);
        ASSERT_NE(audioDebugClient, nullptr);
        menu = app->findChild<QSystemTrayIcon*>()->contextMenu();
        ASSERT_NE(menu, nullptr);
    }

    void TearDown() override {
        if (app) {
            app->Shutdown();
        }
        app.reset();
        std::filesystem::remove_all(folder);
    }

    QImage PaintCaptureImage() {
        QImage picture(static_cast<int>(image->width()), static_cast<int>(image->height()), QImage::Format_ARGB32);
        QPainter painter(&picture);
        image->paint(&painter);
        return picture;
    }

    // One capture pass of a single 1024 x 576 display in one colour.
    void CapturePass(QRgb colour) {
        capturer->Deliver({{DisplayAt(0, 1024, 576), std::make_shared<SolidFrame>(1024, 576, colour)}});
    }

    QStringList MenuTexts() {
        QStringList texts;
        for (QAction* action : menu->actions()) {
            texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return texts;
    }

    std::unique_ptr<corvane::test::FakeTray> tray;
    std::filesystem::path folder;
    std::shared_ptr<Config::Configuration> configuration;
    FakeEnvironment fakes;
    std::shared_ptr<SinkKeepingCapturer> capturer;
    std::shared_ptr<ReportingSynchronizer> synchronizer;
    std::shared_ptr<ReportingAudioSynchronizer> audioSynchronizer;
    std::shared_ptr<BetaUpdateClient> updateClient;
    std::shared_ptr<TarvoApp> app;
    QWindow* captureWindow = nullptr;
    QWindow* audioWindow = nullptr;
    QWindow* aiWindow = nullptr;
    CaptureDebugImage* image = nullptr;
    AudioDebug* audioDebug = nullptr;
    AudioDebugClient* audioDebugClient = nullptr;
    QMenu* menu = nullptr;
};

const QStringList kPlainMenu{"L-&Show", "-", "L-&Stop light sync", "L-&Start light sync", "-", "L-&Quit"};
const QStringList kDeveloperMenu{"L-&Show",
                                 "-",
                                 "L-&Stop light sync",
                                 "L-&Start light sync",
                                 "-",
                                 "&Show Debug Image Window",
                                 "&Show Debug Audio Window",
                                 "-",
                                 "L-&Quit"};

TEST_F(TarvoAppDeveloperModeTest, TheCaptureImageShowsTheCapturedFramesOnlyWhileDeveloperModeIsOn) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    Start();
    captureWindow->show();  // as the tray entry does
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return image->width() == 1024 && image->height() == 576; }))
        << image->width() << " x " << image->height();
    ASSERT_EQ(capturer->SinkCount(), 0u);
    CapturePass(qRgb(0, 200, 0));
    EXPECT_EQ(PaintCaptureImage().pixelColor(700, 300), QColor(0, 0, 0)) << "nothing before developer mode";

    app->setProperty("developerMode", true);
    ASSERT_EQ(capturer->SinkCount(), 1u);
    CapturePass(qRgb(0, 200, 0));
    EXPECT_EQ(PaintCaptureImage().pixelColor(700, 300), QColor(0, 200, 0));
    // The synchroniser's areas: a click shows them in their analysed colours.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(image, &press);
    EXPECT_EQ(PaintCaptureImage().pixelColor(256, 288), QColor(255, 0, 0));
    QCoreApplication::sendEvent(image, &press);

    app->setProperty("developerMode", false);
    EXPECT_EQ(capturer->SinkCount(), 0u);
    CapturePass(qRgb(0, 0, 200));
    EXPECT_EQ(PaintCaptureImage().pixelColor(700, 300), QColor(0, 0, 0));

    // On again: a fresh attachment, without the frames of the earlier one.
    app->setProperty("developerMode", true);
    ASSERT_EQ(capturer->SinkCount(), 1u);
    EXPECT_EQ(PaintCaptureImage().pixelColor(700, 300), QColor(0, 0, 0));
    CapturePass(qRgb(0, 0, 200));
    EXPECT_EQ(PaintCaptureImage().pixelColor(700, 300), QColor(0, 0, 200));
}

TEST_F(TarvoAppDeveloperModeTest, TheAudioDebugViewHearsTheSynchroniserOnlyWhileDeveloperModeIsOn) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    Start();
    EXPECT_FALSE(synchronizer->ReportEnergy(0.75f));

    app->setProperty("developerMode", true);
    QSignalSpy dataChanged(audioDebug, &AudioDebug::dataChanged);
    QSignalSpy areasChanged(audioDebug, &AudioDebug::AreaListChanged);
    ASSERT_TRUE(synchronizer->ReportEnergy(0.75f));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return !dataChanged.isEmpty() && !areasChanged.isEmpty(); }));
    EXPECT_DOUBLE_EQ(audioDebug->property("flux").toDouble(), 0.75);
    const QVariantList areas = audioDebug->property("areaList").toList();
    ASSERT_EQ(areas.size(), 1);
    EXPECT_FLOAT_EQ(areas[0].toMap()["x0"].toFloat(), 0.25f);
    EXPECT_FLOAT_EQ(areas[0].toMap()["width"].toFloat(), 0.5f);

    app->setProperty("developerMode", false);
    EXPECT_FALSE(synchronizer->ReportEnergy(0.25f)) << "the synchroniser holds no debugger any more";
    EXPECT_DOUBLE_EQ(audioDebug->property("flux").toDouble(), 0.75);
}

TEST_F(TarvoAppDeveloperModeTest, TheMusicAnalysisReachesTheDebugServerOnlyWhileDeveloperModeIsOn) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    Start();
    DebugStreamServer receiver;
    audioDebugClient->SetServerPort(receiver.Port());
    audioDebugClient->connect("127.0.0.1");
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return audioDebugClient->GetServerConnectionState() == 2; }));
    ASSERT_TRUE(receiver.WaitForBytes(29));
    EXPECT_FALSE(audioSynchronizer->ReportPeak(0.5f, 0.25f));

    app->setProperty("developerMode", true);
    ASSERT_TRUE(audioSynchronizer->ReportPeak(0.5f, 0.25f));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return receiver.Messages().size() == 2; }));
    const auto peak = receiver.Messages()[1];
    ASSERT_EQ(peak.size(), 17u);
    EXPECT_EQ(peak[0], 4);
    EXPECT_EQ(ReadAt<float>(peak, 9), 0.5f);
    EXPECT_EQ(ReadAt<float>(peak, 13), 0.25f);

    app->setProperty("developerMode", false);
    EXPECT_FALSE(audioSynchronizer->ReportPeak(0.9f, 0.9f));
    // The next message on the stream is the one sent directly, not the dropped report.
    audioDebugClient->OnLevel(0.125f, 0.0625f);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return receiver.Messages().size() == 3; }));
    EXPECT_EQ(ReadAt<float>(receiver.Messages()[2], 9), 0.125f);
    audioDebugClient->disconnect();
}

TEST_F(TarvoAppDeveloperModeTest, TheDebugWindowsOpenFromTheTrayOnlyInDeveloperMode) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    Start();
    EXPECT_EQ(MenuTexts(), kPlainMenu);

    app->setProperty("developerMode", true);
    EXPECT_EQ(MenuTexts(), kDeveloperMenu) << "the AI entry is never offered";
    const auto actions = menu->actions();
    actions[5]->trigger();
    EXPECT_TRUE(captureWindow->isVisible());
    EXPECT_FALSE(audioWindow->isVisible());
    actions[6]->trigger();
    EXPECT_TRUE(audioWindow->isVisible());
    EXPECT_FALSE(aiWindow != nullptr && aiWindow->isVisible());

    app->setProperty("developerMode", false);
    EXPECT_EQ(MenuTexts(), kPlainMenu);
    app->setProperty("developerMode", true);  // the entries return once, with one separator
    EXPECT_EQ(MenuTexts(), kDeveloperMenu);
}

TEST_F(TarvoAppDeveloperModeTest, WithoutBetaAccessDeveloperModeOffersNoDebugEntries) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    updateClient->beta = false;
    Start();
    app->setProperty("developerMode", true);
    EXPECT_EQ(MenuTexts(), kPlainMenu);
    EXPECT_EQ(capturer->SinkCount(), 1u) << "the views are attached all the same";
}

TEST_F(TarvoAppDeveloperModeTest, DeveloperModeStoredOnStartsWithTheViewsAttachedAndTheEntriesBeforeQuit) {
    if (TestQt::RanInAChildProcess()) {
        return;
    }
    configuration->GetAppConfig().SetDeveloperMode(true);
    Start();
    EXPECT_TRUE(app->property("developerMode").toBool());
    EXPECT_EQ(capturer->SinkCount(), 1u);
    EXPECT_TRUE(synchronizer->ReportEnergy(0.5f));
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return MenuTexts() == kDeveloperMenu; })) << MenuTexts().join("|").toStdString();
}

}  // namespace
}  // namespace Corvane::test
