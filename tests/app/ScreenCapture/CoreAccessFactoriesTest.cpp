#include "common/app/TestFrames.h"

#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Graphics/BitmapAnalyser.h"
#include "Source/Graphics/GraphicsDriver.h"
#include "Source/Graphics/MultiBitmapAnalyzer.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/ICoreHandler.h"
#include "Source/ScreenCapture/CapturerEnvironment.h"
#include "common/files/ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Graphics;
using corvane::test::BitmapOf;
using corvane::test::Bgra;
using corvane::test::FillRect;
using corvane::test::SolidBuffer;

namespace {

class ZoneHandler : public Core::ICoreHandler {
public:
    void OnAudioError(int) override {}
    Util::TRect<int> GetCaptureZone() override { return zone; }
    void GetSceneLightData(Core::SceneLightData&) override {}
    Util::TRect<int> zone;
};

class TestCoreAccess : public Core::ICoreAccess {
public:
    std::weak_ptr<Core::ICoreHandler> GetCoreHandler() override { return handler; }
    std::shared_ptr<Util::IProcessExplorer> GetProcessExplorer() override { return nullptr; }
    std::shared_ptr<ScreenCapture::IMultiScreenCapturer> GetScreenCapturer() override { return nullptr; }
    std::shared_ptr<IGraphicsDriver> GetGraphicsDriver() override { return driver; }
    std::shared_ptr<AudioCapture::IAudioCapturer> GetAudioCapturer() override { return nullptr; }
    std::shared_ptr<Core::Config::ICoreConfigProvider> GetConfiguration() override { return configuration; }
    std::shared_ptr<Qir::IQirAPI> GetQirAPI() override { return nullptr; }
    std::shared_ptr<Util::Executor> GetExecutor() override { return executor; }
    std::shared_ptr<Audio::IAudioService> GetAudioService() override { return nullptr; }

    std::shared_ptr<ZoneHandler> handler = std::make_shared<ZoneHandler>();
    std::shared_ptr<GraphicsDriver> driver = std::make_shared<GraphicsDriver>();
    std::shared_ptr<Corvane::Config::Configuration> configuration;
    std::shared_ptr<Util::Executor> executor;
};

class CoreAccessFactories : public ::testing::Test {
protected:
    void SetUp() override
    {
        access->configuration = Corvane::Config::CreateDefaultConfiguration(folder.path());
    }

    corvane::test::ScratchFolder folder;
    std::shared_ptr<TestCoreAccess> access = std::make_shared<TestCoreAccess>();
};

}  // namespace

TEST_F(CoreAccessFactories, AnalyserTakesTheCoreSettingsAndTheHandlersZone)
{
    auto& core = access->configuration->GetCoreConfig();
    EXPECT_EQ(BitmapAnalyser::Create(access, false)->GetMaxSamples(), 5000) << "element 2 of [1000, 2500, 5000]";
    core.SetTrimeanSamplesDefault(0);
    const auto settings = BitmapAnalyser::SettingsFrom(access, true);
    EXPECT_EQ(settings.maxSamples, 1000);
    ASSERT_TRUE(settings.blackBars);
    EXPECT_EQ(settings.blackBars->HistorySize, core.GetBlackBarDetector().GetHistorySize());
    EXPECT_FLOAT_EQ(settings.blackBars->RowSizeRatio, core.GetBlackBarDetector().GetRowSizeRatio());
    EXPECT_FALSE(BitmapAnalyser::SettingsFrom(access, false).blackBars);

    access->handler->zone = {0, 0, 100, 100};
    EXPECT_EQ(settings.captureZone(), (Util::TRect<int>{0, 0, 100, 100}));
    access->handler.reset();
    EXPECT_EQ(settings.captureZone(), (Util::TRect<int>{})) << "no handler, no zone";
}

TEST_F(CoreAccessFactories, MultiAnalyserRebuildsOnDisplayChangeAndStopsWithoutCoreAccess)
{
    auto analyzer = MultiBitmapAnalyzer::Create(access);
    Util::Display display;
    display.bounds = {0, 0, 100, 100};
    display.identifier = L"0-0-0";
    auto buffer = SolidBuffer(100, 100, Bgra(255, 0, 0));
    FillRect(*buffer, 50, 0, 100, 100, Bgra(0, 0, 255));
    const std::vector<DisplayFrame> frames{{display, BitmapOf(buffer)}};
    std::vector<AnalyzedArea> areas{AnalyzedArea(AreaRect{0, 0, 0.5f, 1})};
    analyzer->Analyze(frames, areas, {true, false});
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{1, 0, 0, 0, 1}));

    areas[0].rect = {0.5f, 0, 1, 1};
    access->driver->NotifyDisplayChanged();
    std::weak_ptr<TestCoreAccess> weak = access;
    access.reset();
    ASSERT_TRUE(weak.expired());
    analyzer->Analyze(frames, areas, {true, false});
    EXPECT_EQ(areas[0].trimeanColor, (AreaColor{1, 0, 0, 0, 1})) << "rebuild needs the core access";
}

TEST_F(CoreAccessFactories, CapturerEnvironmentFollowsTheCoreSettings)
{
    auto& core = access->configuration->GetCoreConfig();
    core.SetDownsizeCapture(false);
    auto environment = ScreenCapture::CapturerEnvironment::From(access);
    EXPECT_FALSE(environment.downsizeCapture);
    EXPECT_EQ(environment.screenCaptureIsAsync, core.GetScreenCaptureIsAsync());
    EXPECT_TRUE(environment.createMethod());
    bool ran = false;
    environment.queueOnMainThread([&] { ran = true; });
    EXPECT_FALSE(ran) << "without an executor nothing is queued";
}
