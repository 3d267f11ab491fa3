#include "SteppedLoopClock.h"
#include "SyncSimRig.h"
#include "ThreadNames.h"

#include "common/app/TestFrames.h"
#include "Source/Light/Sync/GraphicsLightSynchronizer.h"
#include "Source/Platform/Executor.h"
#include "qirstream/effects/AreaEffect.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <thread>

namespace Qir {
namespace {

using corvane::test::AppLogCapture;
using corvane::test::BitmapOf;
using corvane::test::Bgra;
using corvane::test::Eventually;
using corvane::test::FillRect;
using corvane::test::SolidBuffer;
using test::HalvesOption;
using test::LightApiRig;
using test::SteppedLoopClock;

// A frame of one 64 x 36 display: the left half and the right half in two colours.
struct HalvesFrame {
    HalvesFrame(std::uint32_t left, std::uint32_t right) {
        display.bounds = {0, 0, 64, 36};
        display.width = 64;
        display.height = 36;
        display.identifier = L"0-0-0";
        auto buffer = SolidBuffer(64, 36, left);
        FillRect(*buffer, 32, 0, 64, 36, right);
        frames.emplace_back(display, BitmapOf(buffer));
    }
    Util::Display display;
    ScreenCapture::FrameSet frames;
};

class GraphicsLightSynchronizerTest : public ::testing::Test {
protected:
    void Configure(std::vector<Core::Config::CaptureOption> options, const std::string& videoOption) {
        auto& core = rig.configuration->core;
        test::ReplaceCaptureOptions(core, options);
        core.GetAppMode().SetDefault("Video");
        core.GetAppMode().GetVideo().SetCaptureOption(videoOption);
        core.GetAppMode().GetVideo().SetBackgroundLighting(false);
        core.SetSyncDelay(0);
    }
    void Create() { synchronizer = GraphicsLightSynchronizer::Create(rig.core); }

    // Feeds frames until the area's outgoing colour is near the expected one.
    bool AreaReaches(unsigned area, const HalvesFrame& frame, double r, double g, double b) {
        return Eventually(
            [&] {
                synchronizer->OnCaptureData(frame.frames);
                double ar, ag, ab;
                synchronizer->GetAreaColor(area, ar, ag, ab);
                return std::fabs(ar - r) < 0.01 && std::fabs(ag - g) < 0.01 && std::fabs(ab - b) < 0.01;
            },
            std::chrono::seconds(20));
    }

    AppLogCapture log;
    LightApiRig rig;
    std::shared_ptr<GraphicsLightSynchronizer> synchronizer;
};

TEST_F(GraphicsLightSynchronizerTest, AnOptionWithoutAreasGivesBlackAndTheLoopStillRenders) {
    Configure({Core::Config::CaptureOption("Empty", 1u, 1u, {})}, "Empty");
    Create();
    EXPECT_EQ(synchronizer->GetAreaCount(), 0u);
    double r = -1, g = -1, b = -1;
    synchronizer->GetAreaColor(3, r, g, b);
    EXPECT_EQ(r + g + b, 0.0);
    synchronizer->RunInterpolationPass(60.0f);
}

TEST_F(GraphicsLightSynchronizerTest, OptionsAreChosenForTheNumberOfDisplays) {
    auto threeScreens = HalvesOption();
    Core::Config::CaptureOption single("Single", 1u, 1u,
                                       Core::Config::List<Core::Config::QirArea>(
                                           {test::MakeCaptureArea(0, 0, 1, 1, -1, 1)},
                                           Core::Config::NoValidation<std::vector<Core::Config::QirArea>>()));
    Core::Config::CaptureOption halvesForThree("Halves", 1u, 3u, threeScreens.GetAreas());
    Configure({single, halvesForThree}, "Halves");
    Create();
    EXPECT_EQ(synchronizer->GetCaptureOptionCount(), 2u);
    EXPECT_EQ(synchronizer->GetAreaCount(), 1u) << "made for three displays: not chosen for one";
    synchronizer->SetScreenCount(3);
    EXPECT_EQ(synchronizer->GetAreaCount(), 1u) << "the current option (\"Single\") is chosen again";
    synchronizer->SetCaptureOption("Halves", "Video");
    EXPECT_EQ(synchronizer->GetAreaCount(), 2u);
    synchronizer->SetScreenCount(4);  // an option for fewer displays than there are still serves
    EXPECT_EQ(synchronizer->GetAreaCount(), 2u);
    synchronizer->SetScreenCount(1);
    EXPECT_EQ(synchronizer->GetAreaCount(), 1u);
    synchronizer->SetScreenCount(3);
    synchronizer->SetCaptureOption("Halves", "Video");
    synchronizer->SetCaptureOption("No such option", "Video");
    EXPECT_EQ(synchronizer->GetAreaCount(), 1u);
}

TEST_F(GraphicsLightSynchronizerTest, PresetsModesAndSettingsAreStored) {
    Configure({HalvesOption()}, "Halves");
    Create();
    auto& video = rig.configuration->core.GetAppMode().GetVideo();
    EXPECT_EQ(synchronizer->GetPreset(), video.GetDefault());
    synchronizer->SetPreset(2);
    EXPECT_EQ(synchronizer->GetPreset(), 2u);
    EXPECT_EQ(video.GetDefault(), 2u);
    synchronizer->SetPreset(4);
    EXPECT_EQ(synchronizer->GetPreset(), 2u);
    EXPECT_EQ(log.Lines().back(), "Error trying to set an invalid preset: 4\n");

    synchronizer->SetWithAudio(true);
    EXPECT_TRUE(synchronizer->GetWithAudio());
    EXPECT_TRUE(video.GetWithAudio());
    synchronizer->SetBackgroundLighting(true, "Games");
    EXPECT_TRUE(synchronizer->GetBackgroundLighting("Games"));
    EXPECT_TRUE(rig.configuration->core.GetAppMode().GetGames().GetBackgroundLighting());
    EXPECT_FALSE(synchronizer->GetBackgroundLighting("Music"));
    synchronizer->SetBackgroundLighting(true, "Music");
    EXPECT_FALSE(synchronizer->GetBackgroundLighting("Music"));

    synchronizer->SetMode("Games");
    EXPECT_EQ(synchronizer->GetPreset(), rig.configuration->core.GetAppMode().GetGames().GetDefault());
    synchronizer->SetSyncDelay(12);
    EXPECT_EQ(rig.configuration->core.GetSyncDelay(), 12u);
}

// A loop rate of 0 would make the period and the slow threshold infinite; it is taken as 1 pass
// a second, so the loop still runs and colours arrive.
TEST_F(GraphicsLightSynchronizerTest, ALoopRateOfZeroIsClampedAndColoursStillFollowTheScreen) {
    Configure({HalvesOption()}, "Halves");
    rig.configuration->core.SetInterpolationFPS(0.0f);
    Create();
    synchronizer->SetSmoothingSuspended(true);
    synchronizer->Start();
    const HalvesFrame frame(Bgra(255, 0, 0), Bgra(0, 0, 255));
    EXPECT_TRUE(AreaReaches(0, frame, 1, 0, 0));
    EXPECT_TRUE(AreaReaches(1, frame, 0, 0, 1));
    EXPECT_EQ(test::ThreadNames().count("GLSInterpolatio"), 1u);
    synchronizer->Stop();
    EXPECT_EQ(test::ThreadNames().count("GLSInterpolatio"), 0u);
    EXPECT_GT(synchronizer->GetAverageFps(), 0.0);
}

TEST_F(GraphicsLightSynchronizerTest, EffectsMoveToANewStreamingObjectAndTheLightsKeepFollowing) {
    Configure({HalvesOption()}, "Halves");
    Create();
    const auto first = rig.api->GetStream();
    ASSERT_TRUE(first->GetEffectByName("background"));
    rig.networkMonitor->NotifyDisconnected(false, false);
    rig.api->WaitForRecovery();
    const auto second = rig.api->GetStream();
    ASSERT_NE(second, first);
    const auto effect = std::dynamic_pointer_cast<qirstream::AreaEffect>(second->GetEffectByName("background"));
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect, first->GetEffectByName("background"));

    synchronizer->SetSmoothingSuspended(true);
    synchronizer->Start();
    EXPECT_TRUE(AreaReaches(0, HalvesFrame(Bgra(0, 255, 0), Bgra(0, 255, 0)), 0, 1, 0));
    EXPECT_TRUE(Eventually([&] {
        second->AcquireMixerLock();
        const bool enabled = effect->IsEnabled();
        second->ReleaseMixerLock();
        return enabled;
    }));
}

TEST_F(GraphicsLightSynchronizerTest, AChangeWithinTheThresholdKeepsTheTarget) {
    Configure({HalvesOption()}, "Halves");
    rig.configuration->core.GetAppMode().GetVideo().SetDefault(0);  // threshold 5 of 255
    Create();
    synchronizer->SetSmoothingSuspended(true);
    synchronizer->Start();
    EXPECT_TRUE(AreaReaches(0, HalvesFrame(Bgra(100, 100, 100), 0), 100 / 255.0, 100 / 255.0, 100 / 255.0));
    // Exactly the threshold in every component is discarded; one more step is taken.
    synchronizer->OnCaptureData(HalvesFrame(Bgra(105, 105, 105), 0).frames);
    std::vector<Graphics::AnalyzedArea> areas;
    std::vector<std::vector<Graphics::AnalyzedArea>> perDisplay;
    synchronizer->GetAnalysedAreas(areas, perDisplay);
    ASSERT_EQ(areas.size(), 2u);
    EXPECT_FLOAT_EQ(areas[0].trimeanColor.r, 100 / 255.0f);
    EXPECT_TRUE(AreaReaches(0, HalvesFrame(Bgra(106, 106, 106), 0), 106 / 255.0, 106 / 255.0, 106 / 255.0));
}

TEST_F(GraphicsLightSynchronizerTest, DebugValuesAreWrittenCompactlyWhenTheSessionStops) {
    Configure({HalvesOption()}, "Halves");
    rig.configuration->core.SetTrimeanDebugOutputValues(true);
    Create();
    synchronizer->SetSmoothingSuspended(true);
    synchronizer->Start();
    EXPECT_TRUE(AreaReaches(1, HalvesFrame(0, Bgra(0, 0, 255)), 0, 0, 1));
    synchronizer->Stop();
    std::ifstream file(Util::GetAppDataFolder() + "/TrimeanOutput.json");
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    ASSERT_EQ(text.rfind("{\"values\":[{\"a\":0,\"t\":", 0), 0u) << text.substr(0, 80);
    EXPECT_EQ(text.find(' '), std::string::npos);
    EXPECT_NE(text.find("\"a\":1"), std::string::npos);
}

// The loop streams: it must not wait for the log. An overrun's warning is handed to the executor's
// worker, so a worker that is busy (or a log file that is slow) holds up the warning, not the loop.
TEST_F(GraphicsLightSynchronizerTest, AnOverrunWarningIsWrittenOffTheStreamingThread) {
    Configure({HalvesOption()}, "Halves");
    Create();
    SteppedLoopClock clock;
    synchronizer->SetLoopClock(clock.Clock());
    synchronizer->SetSmoothingSuspended(true);
    synchronizer->Start();
    std::promise<void> release;
    rig.core->GetExecutor()->QueueAsyncTask([done = release.get_future().share()] { done.wait(); });
    ASSERT_TRUE(clock.WaitForSleeps(1));

    // Warnings come at most every 5 s from the loop's start: one pass is held for 5.2 s (on the
    // loop's clock) by the mixer lock, which it takes to write the colours.
    const auto stream = rig.api->GetStream();
    ASSERT_TRUE(stream);
    stream->AcquireMixerLock();
    const std::uint64_t timeReads = clock.NowCalls();
    clock.AllowSleeps(1);
    // The loop reads the time once for the rate of the pass before and once as this pass begins.
    ASSERT_TRUE(clock.WaitForNowCalls(timeReads + 2));
    clock.Advance(std::chrono::milliseconds(5200));
    stream->ReleaseMixerLock();
    ASSERT_TRUE(clock.WaitForSleeps(2));
    EXPECT_EQ(clock.Sleeps()[1], std::chrono::milliseconds(5));  // the pause after an overrun

    const char* warning = "graphics interpolation loop is taking more than";
    clock.Release(std::chrono::milliseconds(1));
    EXPECT_TRUE(AreaReaches(0, HalvesFrame(Bgra(255, 0, 0), 0), 1, 0, 0));
    EXPECT_EQ(log.Count(warning), 0);
    release.set_value();
    EXPECT_TRUE(Eventually([&] { return log.Count(warning) == 1; }, std::chrono::seconds(5)));
    EXPECT_EQ(synchronizer->GetOverrunCount(), 0u);
    synchronizer->Stop();
}

// A thread that holds the targets lock and is slow to let go of it (here: a change of capture
// option that waits for the mixer) must not hold up the loop that streams.
TEST_F(GraphicsLightSynchronizerTest, TheLoopKeepsPassingWhileAnotherThreadHoldsTheTargets) {
    Configure({HalvesOption(), Core::Config::CaptureOption("Other", 1u, 1u, {})}, "Halves");
    Create();
    SteppedLoopClock clock;
    synchronizer->SetLoopClock(clock.Clock());
    synchronizer->SetSmoothingSuspended(true);
    clock.Release(std::chrono::milliseconds(1));
    synchronizer->Start();
    EXPECT_TRUE(AreaReaches(0, HalvesFrame(Bgra(255, 0, 0), 0), 1, 0, 0));

    // The loop is parked between passes while the change takes the targets: a pass caught holding
    // them while it waits for the mixer would stall the change, not show what the loop does.
    clock.Hold();
    ASSERT_TRUE(clock.WaitForSleeps(clock.Sleeps().size() + 1));
    const auto stream = rig.api->GetStream();
    ASSERT_TRUE(stream);
    stream->AcquireMixerLock();
    std::thread optionChange([&] { synchronizer->SetCaptureOption("Other", "Video"); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));  // the change now waits, holding the targets
    const std::size_t before = clock.Sleeps().size();
    clock.Release(std::chrono::milliseconds(1));
    // Each pass ends in one sleep; a loop that waited for the lock would not pass at all.
    const bool passed = clock.WaitForSleeps(before + 30, std::chrono::seconds(10));
    stream->ReleaseMixerLock();
    optionChange.join();
    EXPECT_TRUE(passed);
    EXPECT_EQ(synchronizer->GetAreaCount(), 0u);
    synchronizer->Stop();
}

}  // namespace
}  // namespace Qir
