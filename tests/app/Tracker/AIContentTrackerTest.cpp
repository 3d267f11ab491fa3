#include "Source/Config/DefaultConfiguration.h"
#include "Source/Platform/Executor.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/Tracker/AIContentTracker.h"
#include "Source/Tracker/AIContentTrackerHelper.h"
#include "Source/Tracker/GameCardDataObject.h"
#include "Source/Tracker/IAIEffect.h"
#include "Source/Tracker/IInference.h"
#include "common/app/TestFrames.h"
#include "common/files/ScratchFolder.h"
#include "common/wait/Eventually.h"
#include "AIModelTestFiles.h"
#include "common/app/TrackerFakes.h"
#include "tests/common/qt/GuiApplication.h"
#include "qirstream/effects/Action.h"
#include "qirstream/effects/AreaEffect.h"
#include "qirstream/effects/Effect.h"
#include "qirstream/effects/IPlayer.h"
#include "qirstream/effects/ITimeline.h"
#include "qirstream/effects/LightScript.h"
#include "qirstream/model/CuboidArea.h"
#include "qirstream/model/Light.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>

namespace Corvane {
namespace {

using namespace std::chrono_literals;

// An engine whose runs take as long as the test wants and report what the test scripts.
class FakeEngine : public IInference {
public:
    bool Init(const uint8_t*, std::size_t length, unsigned aAdapter) override {
        ++inits;
        modelLength = length;
        adapter = aAdapter;
        return initResult;
    }
    void SetInput(std::shared_ptr<Graphics::IBitmap> aInput) override { input = std::move(aInput); }
    AIResult Run() override {
        const int now = ++running;
        int seen = maxConcurrent.load();
        while (now > seen && !maxConcurrent.compare_exchange_weak(seen, now)) {
        }
        ++runs;
        {
            std::unique_lock<std::mutex> lock(mutex);
            released.wait(lock, [this] { return !holdRuns; });
        }
        AIResult result;
        result.error = reportError;
        result.detections.push_back(AIDetection{1, 2, 10, 12, 0, "", 0.9f, 0.0f, false});
        --running;
        ++finished;
        return result;
    }
    // The tracker sizes its input on the capturing thread right before it starts an inference.
    unsigned GetModelInputWidth() const override {
        ++prepared;
        return 32;
    }
    unsigned GetModelInputHeight() const override { return 32; }
    unsigned GetModelChannelCount() const override { return 3; }
    bool ModelInputTypeIsFloat16() const override { return false; }
    bool IsGpuFloat16() const override { return false; }
    int GetNativeInputKind() const override { return 0; }
    std::wstring GetAdapterDescription() const override { return L"fake"; }
    unsigned GetDefaultAdapter() const override { return 0; }
    unsigned GetAdapter() const override { return adapter; }

    void Hold() {
        std::lock_guard<std::mutex> lock(mutex);
        holdRuns = true;
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            holdRuns = false;
        }
        released.notify_all();
    }

    bool initResult = true;
    std::atomic<bool> reportError{false};
    std::atomic<int> inits{0};
    mutable std::atomic<int> prepared{0};
    std::atomic<int> runs{0};
    std::atomic<int> finished{0};
    std::atomic<int> running{0};
    std::atomic<int> maxConcurrent{0};
    std::size_t modelLength = 0;
    unsigned adapter = 0;
    std::shared_ptr<Graphics::IBitmap> input;

private:
    std::mutex mutex;
    std::condition_variable released;
    bool holdRuns = false;
};

class RecordingEffect : public IAIEffect {
public:
    void Apply(AIResult& result, const std::shared_ptr<Graphics::IBitmap>& bitmap) override {
        applied.push_back(result);
        lastBitmap = bitmap;
    }
    void SetEnabled(bool value) override { enabled = value; }
    bool IsEnabled() const override { return enabled; }
    void SetIntensity(int32_t value) override { intensity = value; }

    std::vector<AIResult> applied;
    std::shared_ptr<Graphics::IBitmap> lastBitmap;
    bool enabled = false;
    int32_t intensity = -1;
};

class FakeCapturer : public ScreenCapture::IMultiScreenCapturer {
public:
    void GetDisplays(std::vector<Util::Display>&) override {}
    ScreenCapture::CaptureError SetDisplays(const std::vector<Util::Display>&) override { return {}; }
    ScreenCapture::CaptureError Capture(const Util::TRect<int>&) override { return {}; }
    std::shared_ptr<Graphics::IBitmap> CapturePrivate(int&, const Util::TRect<int>&) override { return {}; }
    void SetZone(const Util::TRect<int>&) override {}
    void SetInterval(const std::int64_t&) override {}
    bool IsAsync() override { return false; }
    void Start(const std::int64_t&, const Util::TRect<int>&, ScreenCapture::CaptureErrorCallback) override {}
    void Stop() override {}
    void AddSink(const std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink>& sink) override {
        std::lock_guard<std::mutex> lock(mutex);
        sinks.push_back(sink);
    }
    void RemoveSink(const std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink>& sink) override {
        std::lock_guard<std::mutex> lock(mutex);
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink), sinks.end());
    }
    std::size_t SinkCount() {
        std::lock_guard<std::mutex> lock(mutex);
        return sinks.size();
    }

private:
    std::mutex mutex;
    std::vector<std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink>> sinks;
};

using corvane::test::Eventually;

constexpr auto kCapturePeriod = 16ms;  // 60 captures a second

// The tracker's pace on a clock that only the test moves; it starts at the present, as the
// steady clock would.
class TestClock {
public:
    AIContentTracker::Clock Reader() {
        return [this] { return now.load(); };
    }
    void Advance(std::chrono::milliseconds by) { now = now.load() + by; }

private:
    std::atomic<std::chrono::steady_clock::time_point> now{std::chrono::steady_clock::now()};
};

class AIContentTrackerTest : public ::testing::Test {
protected:
    void SetUp() override {
        TestQt::EnsureCoreApplication();
        configuration = Config::CreateDefaultConfiguration(folder.path());
        coreAccess->executor = std::make_shared<Util::Executor>();
        coreAccess->capturer = capturer;
        settings = corvane::test::TestModelSettings("detector_64.onnx");
        settings.modelPath = corvane::test::AIModelPath("detector_64.model");
    }
    void TearDown() override {
        engine->Release();
        if (tracker) {
            tracker->Deinit();
            tracker.reset();
        }
    }

    void StartTracker() {
        tracker = AIContentTracker::Create(
            coreAccess, configuration, settings, [this] { return engine; }, [this] { return effect; });
        tracker->SetClock(clock.Reader());
        tracker->SetEnabled(true);
        tracker->PreInit(0);
        ASSERT_TRUE(Eventually([&] { return tracker->IsInitialised(); }));
    }

    ScreenCapture::FrameSet OneDisplay() { return {{Util::Display{}, frame}}; }

    // Delivers frames, as the capture does continuously (moving the tracker's clock on by `step`
    // after each), until the condition holds. (A frame that meets the end of an initialisation
    // still holding its lock is dropped.)
    template <typename Predicate>
    bool FeedUntil(Predicate done, std::chrono::milliseconds step = kCapturePeriod) {
        return Eventually([&] {
            tracker->OnCaptureData(OneDisplay());
            clock.Advance(step);
            return done();
        });
    }
    // Delivers the same instant's frame until every inference the tracker has prepared is over and
    // its result taken.
    bool Settle() {
        return FeedUntil(
            [&] {
                const int prepared = engine->prepared;
                return engine->finished == prepared && static_cast<int>(effect->applied.size()) == prepared;
            },
            0ms);
    }

    void SetDetectFps(unsigned fps) { configuration->GetAppConfig().GetAI().SetDetectFPS(fps); }

    corvane::test::ScratchFolder folder;
    TestClock clock;
    std::shared_ptr<Config::Configuration> configuration;
    std::shared_ptr<corvane::test::FakeCoreAccess> coreAccess = std::make_shared<corvane::test::FakeCoreAccess>();
    std::shared_ptr<FakeCapturer> capturer = std::make_shared<FakeCapturer>();
    std::shared_ptr<FakeEngine> engine = std::make_shared<FakeEngine>();
    std::shared_ptr<RecordingEffect> effect = std::make_shared<RecordingEffect>();
    AIModelSettings settings;
    std::shared_ptr<AIContentTracker> tracker;
    std::shared_ptr<Graphics::IBitmap> frame =
        corvane::test::BitmapOf(corvane::test::SolidBuffer(640, 360, corvane::test::Bgra(200, 100, 50)));
};

TEST_F(AIContentTrackerTest, InitialisationDeciphersTheModelAndJoinsTheCapture) {
    configuration->GetAppConfig().GetAI().SetEffectIntensity(1);
    StartTracker();
    EXPECT_EQ(engine->modelLength, corvane::test::ReadBytes(corvane::test::AIModelPath("detector_64.onnx")).size());
    EXPECT_EQ(capturer->SinkCount(), 1u);
    EXPECT_EQ(effect->intensity, 1);
    EXPECT_TRUE(effect->enabled);

    tracker->Deinit();
    EXPECT_FALSE(tracker->IsInitialised());
    EXPECT_EQ(capturer->SinkCount(), 0u);
}

TEST_F(AIContentTrackerTest, FailuresLeaveTheTrackerOutOfTheCapture) {
    settings.modelPath = folder / "absent";
    tracker = AIContentTracker::Create(coreAccess, configuration, settings, [this] { return engine; });
    tracker->PreInit(0);
    tracker->Deinit();  // waits for the initialisation to end
    EXPECT_FALSE(tracker->IsInitialised());

    settings.modelPath = corvane::test::AIModelPath("detector_64.model");
    engine->initResult = false;
    tracker = AIContentTracker::Create(coreAccess, configuration, settings, [this] { return engine; });
    tracker->PreInit(0);
    tracker->Deinit();
    EXPECT_FALSE(tracker->IsInitialised());
    EXPECT_EQ(capturer->SinkCount(), 0u);
}

TEST_F(AIContentTrackerTest, AtMostOneInferenceRunsAndFramesArriveMeanwhileAreDropped) {
    SetDetectFps(60);
    StartTracker();
    engine->Hold();
    ASSERT_TRUE(FeedUntil([&] { return engine->runs == 1; }));
    for (int index = 0; index < 50; ++index) {
        tracker->OnCaptureData(OneDisplay());  // returns at once: the detector is busy
    }
    EXPECT_EQ(engine->runs, 1);
    EXPECT_TRUE(effect->applied.empty());

    engine->Release();
    ASSERT_TRUE(Eventually([&] { return engine->finished == 1; }));
    clock.Advance(20ms);  // the next start is due after 1/60 s
    ASSERT_TRUE(FeedUntil([&] { return effect->applied.size() == 1; }, 0ms));
    EXPECT_EQ(effect->applied[0].detections.size(), 1u);
    EXPECT_EQ(effect->lastBitmap, engine->input);
    EXPECT_EQ(engine->maxConcurrent, 1);
}

TEST_F(AIContentTrackerTest, InferencesStartAtMostDetectFpsTimesASecond) {
    SetDetectFps(20);
    StartTracker();
    ASSERT_TRUE(FeedUntil([&] { return engine->runs == 1; }, 0ms));
    // 60 captures a second for one and a half seconds, each once the last inference's result is
    // taken: the pace alone decides which captures start one, every fourth (64 ms apart).
    for (int capture = 0; capture < 94; ++capture) {
        ASSERT_TRUE(Settle());
        tracker->OnCaptureData(OneDisplay());
        clock.Advance(kCapturePeriod);
    }
    ASSERT_TRUE(Settle());
    EXPECT_EQ(engine->runs, 24);
    EXPECT_EQ(engine->maxConcurrent, 1);
}

TEST_F(AIContentTrackerTest, TheNextInferenceStartsOneDetectFpsPeriodAfterTheLast) {
    SetDetectFps(20);
    StartTracker();
    ASSERT_TRUE(FeedUntil([&] { return engine->runs == 1; }, 0ms));
    clock.Advance(49ms);
    ASSERT_TRUE(Settle());
    EXPECT_EQ(engine->runs, 1);
    clock.Advance(1ms);
    EXPECT_TRUE(FeedUntil([&] { return engine->runs == 2; }, 0ms));
}

TEST_F(AIContentTrackerTest, DetectFpsZeroNeverStartsAnInference) {
    SetDetectFps(0);
    StartTracker();
    for (int index = 0; index < 20; ++index) {
        tracker->OnCaptureData(OneDisplay());
    }
    EXPECT_EQ(engine->runs, 0);
}

TEST_F(AIContentTrackerTest, TwoDisplaysAskForOneDisplayAndStartNothing) {
    StartTracker();
    int requests = 0;
    tracker->SetMultipleDisplaysHandler([&] { ++requests; });
    const ScreenCapture::FrameSet two = {{Util::Display{}, frame}, {Util::Display{}, frame}};
    tracker->OnCaptureData(two);
    tracker->OnCaptureData(two);
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(engine->runs, 0);

    tracker->SetEnabled(false);  // disabled: not even the request
    tracker->OnCaptureData(two);
    tracker->OnCaptureData(OneDisplay());
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(engine->runs, 0);
}

TEST_F(AIContentTrackerTest, AnErrorResultIsReportedOncePerInitialisation) {
    SetDetectFps(60);
    StartTracker();
    int errors = 0;
    tracker->SetErrorHandler([&] { ++errors; });
    engine->reportError = true;
    ASSERT_TRUE(FeedUntil([&] { return engine->finished >= 3; }));
    clock.Advance(20ms);
    tracker->OnCaptureData(OneDisplay());
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(effect->applied.empty());

    tracker->Deinit();
    tracker->PreInit(0);
    ASSERT_TRUE(Eventually([&] { return tracker->IsInitialised(); }));
    EXPECT_TRUE(FeedUntil([&] { return errors == 2; }));
    ASSERT_TRUE(FeedUntil([&] { return engine->finished >= 8; }));
    EXPECT_EQ(errors, 2);
}

TEST_F(AIContentTrackerTest, DeinitWaitsForTheRunningInference) {
    StartTracker();
    engine->Hold();
    ASSERT_TRUE(FeedUntil([&] { return engine->runs == 1; }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        engine->Release();
    });
    tracker->Deinit();
    EXPECT_EQ(engine->finished, 1);
    releaser.join();
}

TEST_F(AIContentTrackerTest, RealDetectorResultsReachTheEffectAndTheDebugObserverWithMappingLabels) {
    SetDetectFps(60);
    corvane::test::RunOpenCvOnCallingThreadUnderSanitizer();
    tracker = AIContentTracker::Create(coreAccess, configuration, settings, {}, [this] { return effect; });
    tracker->SetClock(clock.Reader());
    tracker->SetEnabled(true);
    tracker->PreInit(0);
    ASSERT_TRUE(Eventually([&] { return tracker->IsInitialised(); }));
    std::vector<AIResult> observed;
    tracker->SetResultObserver([&](const AIResult& result, const std::shared_ptr<Graphics::IBitmap>&) {
        observed.push_back(result);
    });
    tracker->OnCaptureData(OneDisplay());
    ASSERT_TRUE(Eventually([&] {
        tracker->OnCaptureData(OneDisplay());
        return !observed.empty();
    }));
    ASSERT_EQ(effect->applied.size(), 1u);
    ASSERT_EQ(effect->applied[0].detections.size(), 16u);
    for (const AIDetection& detection : effect->applied[0].detections) {
        EXPECT_EQ(detection.threshold, 0.0f);  // the effect never sees the class threshold
    }
    ASSERT_EQ(observed[0].detections.size(), 16u);
    EXPECT_EQ(observed[0].detections[0].name, "explosions");
    EXPECT_FLOAT_EQ(observed[0].detections[0].threshold, 0.25f);
    EXPECT_GE(observed[0].inputMs, 0.0);
}

TEST_F(AIContentTrackerTest, ClassMapping) {
    tracker = AIContentTracker::Create(coreAccess, configuration, settings);
    tracker->InitMapping();  // the delivered resource
    ASSERT_FALSE(tracker->GetMapping().is_null());
    ASSERT_NE(tracker->GetMapping().find("Mapping"), nullptr);
    EXPECT_EQ(tracker->GetMapping().find("Mapping")->size(), 1u);
    EXPECT_TRUE(tracker->GetMappedEffects().empty());
    EXPECT_TRUE(tracker->GetMappedLightScripts().empty());

    tracker->InitMappingFromText(R"({"Mapping":[1,2]})");
    tracker->InitMappingFromText(R"({"Mapping":7})");
    EXPECT_TRUE(tracker->GetMappedEffects().empty());

    const std::string withEffects = R"({"Mapping":{
        "0":{"Name":"explosions","Threshold":0.25,"Effect":{"type":"qirstream.ExplosionEffect"},"Priority":3},
        "1":{"Name":"fire","Effect":{"type":"qirstream.ExplosionEffect"}},
        "2":{"Name":"unknown","Effect":{"type":"no.such.Type"}}}})";
    tracker->InitMappingFromText(withEffects);
    tracker->InitMappingFromText(withEffects);
    const auto& effects = tracker->GetMappedEffects();
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects.at("0").priority, 3);
    EXPECT_EQ(effects.at("1").priority, 0);
    EXPECT_EQ(effects.at("0").effect->GetLayer(), 0u);

    tracker->InitMappingFromText("not json");
    EXPECT_TRUE(tracker->GetMapping().is_null());
}


class AIContentTrackerHelperTest : public AIContentTrackerTest {
protected:
    void SetUp() override {
        AIContentTrackerTest::SetUp();
        StartTracker();
        helper = std::make_unique<AIContentTrackerHelper>(nullptr, tracker, &application, nullptr, configuration);
        QObject::connect(helper.get(), &AIContentTrackerHelper::EnabledForSyncChanged, [this] { ++followChanges; });
    }
    void TearDown() override {
        helper.reset();
        AIContentTrackerTest::TearDown();
    }
    std::unique_ptr<GameCardDataObject> Card(bool aiOn, uint64_t adapter, int intensity) {
        auto record = std::make_shared<ProcessToTrack>();
        record->aiDetectGameEventsEnabled = aiOn;
        record->aiSelectedAdapter = adapter;
        record->aiEffectIntensity = intensity;
        return std::make_unique<GameCardDataObject>(record, nullptr);
    }
    void WaitForRestart(int initsBefore) {
        ASSERT_TRUE(Eventually([&] { return engine->inits > initsBefore && tracker->IsInitialised(); }));
    }

    corvane::test::FakeAppControl application;
    std::unique_ptr<AIContentTrackerHelper> helper;
    int followChanges = 0;
};

TEST_F(AIContentTrackerHelperTest, RegistersTheSingleDisplayWarningOnce) {
    const std::vector<std::string> registered = {
        "L-Switching to default display since a.i. enhanced light effects only work when you sync with a single "
        "display."};
    EXPECT_EQ(application.warnings, registered);
    EXPECT_EQ(helper->GetWarningIndex(), 0);
}

TEST_F(AIContentTrackerHelperTest, DetectionFollowsTheSwitchOnlyInGamesMode) {
    configuration->GetAppConfig().GetAI().SetDetectGameEventsEnabled(true);
    application.appMode = 3;  // Video
    helper->OnAIDetectGameEventsEnabledChanged();
    EXPECT_FALSE(tracker->IsEnabled());
    application.appMode = 1;
    helper->OnAppModeChanged();
    EXPECT_TRUE(tracker->IsEnabled());
    configuration->GetAppConfig().GetAI().SetDetectGameEventsEnabled(false);
    helper->OnAIDetectGameEventsEnabledChanged();
    EXPECT_FALSE(tracker->IsEnabled());
}

TEST_F(AIContentTrackerHelperTest, AGameWithItsAISwitchOnTakesOverUntilItStops) {
    application.appMode = 1;
    auto card = Card(true, 3, 1);
    const int initsBefore = engine->inits;
    helper->OnAutoStartSync(card.get());
    WaitForRestart(initsBefore);
    EXPECT_EQ(engine->adapter, 3u);
    EXPECT_EQ(effect->intensity, 1);
    EXPECT_TRUE(tracker->IsEnabled());  // although the global switch is off
    EXPECT_TRUE(helper->IsEnabledForAutoSync());
    EXPECT_EQ(followChanges, 1);

    // The global settings wait while the game is followed.
    configuration->GetAppConfig().GetAI().SetEffectIntensity(0);
    helper->OnAIEffectIntensityChanged();
    helper->OnAppModeChanged();
    EXPECT_EQ(effect->intensity, 1);
    EXPECT_TRUE(tracker->IsEnabled());

    card->SetAIEffectIntensity(-1);  // not set: unchanged
    EXPECT_EQ(effect->intensity, 1);
    card->SetAIDetectGameEventsEnabled(false);
    EXPECT_FALSE(tracker->IsEnabled());

    helper->OnAutoStopSync();
    EXPECT_FALSE(helper->IsEnabledForAutoSync());
    EXPECT_EQ(followChanges, 2);
    card->SetAIDetectGameEventsEnabled(true);  // no longer followed
    EXPECT_FALSE(tracker->IsEnabled());
    const int initsBeforeManualSync = engine->inits;
    helper->OnSyncingChanged(true);  // a sync started by hand uses the settings again
    WaitForRestart(initsBeforeManualSync);
    EXPECT_EQ(engine->adapter, 0u);
    EXPECT_EQ(effect->intensity, 0);
}

TEST_F(AIContentTrackerHelperTest, GameWithoutCardOrWithoutAIStaysWithTheSettings) {
    configuration->GetAppConfig().GetAI().SetDetectGameEventsEnabled(true);
    application.appMode = 1;
    helper->OnAutoStartSync(nullptr);
    EXPECT_FALSE(tracker->IsEnabled());
    EXPECT_FALSE(helper->IsEnabledForAutoSync());

    auto card = Card(false, 0, 1);
    helper->OnAutoStartSync(card.get());
    EXPECT_FALSE(tracker->IsEnabled());
    EXPECT_FALSE(helper->IsEnabledForAutoSync());
    EXPECT_EQ(followChanges, 0);
}

TEST_F(AIContentTrackerHelperTest, DefaultAdapterOnTheDefaultAdapterDoesNotRestart) {
    const int initsBefore = engine->inits;
    auto card = Card(true, 0, -1);
    helper->OnAutoStartSync(card.get());
    EXPECT_EQ(engine->inits, initsBefore);
    EXPECT_TRUE(tracker->IsInitialised());
}

TEST_F(AIContentTrackerHelperTest, DeveloperOperations) {
    const std::string mapping = configuration->GetAppConfig().GetAI().GetMapping();
    helper->setModelFilePath("/tmp/other-model");
    EXPECT_EQ(configuration->GetAppConfig().GetAI().GetModel(), "/tmp/other-model");
    EXPECT_EQ(configuration->GetAppConfig().GetAI().GetMapping(), mapping);
    effect->enabled = true;
    helper->toggleExplosionEffect();
    EXPECT_FALSE(effect->enabled);
    helper->toggleExplosionEffect();
    EXPECT_TRUE(effect->enabled);
}


// A light script's clock driven by a player, as a script played on the stream is: counts how often
// the player is brought up to date.
class CountingTimelinePlayer : public qirstream::ITimeline, public qirstream::IPlayer {
public:
    int64_t GetPosition() override { return 0; }
    void Start() override {}
    void Stop() override {}
    void SetAnimations(const qirstream::AnimationListPtr&) override {}
    void Update() override {}
    bool IsFinished() override {
        ++updates;
        return false;
    }
    void SetSpeed(double) override {}

    std::atomic<int> updates{0};
};

// A room box that holds the whole entertainment space, in a fixed colour at full opacity.
std::shared_ptr<qirstream::AreaEffect> LitRoom(std::shared_ptr<qirstream::AreaEffect> effect) {
    effect->SetArea(qirstream::CuboidArea(qirstream::Location(-1, 1, 1), qirstream::Location(1, -1, -1), "", false));
    effect->SetFixedColor(qirstream::Color(0.8, 0.8, 0.8));
    effect->SetFixedOpacity(1.0);
    effect->SetIntensityAnimation(nullptr);
    return effect;
}

constexpr const char* kEffectAndScriptMapping = R"({"Mapping":{
    "0":{"Name":"explosions","Effect":{"type":"qirstream.AreaEffect"}},
    "1":{"Name":"fire","Effect":{"type":"qirstream.LightScript"}}}})";

TEST_F(AIContentTrackerTest, TheAreaBrightnessBecomesTheIntensityOfTheMappedEffectsAndScripts) {
    StartTracker();
    tracker->InitMappingFromText(kEffectAndScriptMapping);
    ASSERT_EQ(tracker->GetMappedEffects().count("0"), 1u);
    ASSERT_EQ(tracker->GetMappedLightScripts().count("1"), 1u);
    const auto effectOfClass = LitRoom(std::dynamic_pointer_cast<qirstream::AreaEffect>(tracker->GetMappedEffects().at("0").effect));
    ASSERT_TRUE(effectOfClass);
    const auto script = tracker->GetMappedLightScripts().at("1").lightScript;
    ASSERT_TRUE(script);
    const auto action = std::make_shared<qirstream::Action>(
        "step", 0, LitRoom(std::make_shared<qirstream::AreaEffect>("inner", 0, false)), 0, -1);
    script->AddAction(action);

    auto light = std::make_shared<qirstream::Light>();
    light->SetPosition(qirstream::Location(0, 0, 0));
    const double full = effectOfClass->GetColor(light).GetCurrentBrightness();
    ASSERT_GT(full, 0.0);
    ASSERT_NEAR(action->GetColor(light).GetCurrentBrightness(), full, 1e-9);

    double brightness = 0.5;
    int reads = 0;
    tracker->SetAreaBrightnessSource([&] {
        ++reads;
        return brightness;
    });
    struct Step {
        double brightness;
        bool enabled;
        double expectedFactor;
    };
    // A disabled tracker reads nothing, so its effects keep the brightness they had.
    for (const Step& step : {Step{0.5, true, 0.5}, Step{0.25, true, 0.25}, Step{1.0, false, 0.25}, Step{1.0, true, 1.0}}) {
        SCOPED_TRACE(step.brightness);
        brightness = step.brightness;
        tracker->SetEnabled(step.enabled);
        const int readsBefore = reads;
        tracker->OnCaptureData({});  // even a tick without frames passes the brightness on
        EXPECT_EQ(reads, readsBefore + (step.enabled ? 1 : 0));
        EXPECT_NEAR(effectOfClass->GetColor(light).GetCurrentBrightness(), full * step.expectedFactor, 1e-6);
        EXPECT_NEAR(action->GetColor(light).GetCurrentBrightness(), full * step.expectedFactor, 1e-6);
    }
}

TEST_F(AIContentTrackerHelperTest, TheEndOfSyncBringsTheLightScriptsUpToDateAfterTheRunningInference) {
    tracker->InitMappingFromText(kEffectAndScriptMapping);
    const auto player = std::make_shared<CountingTimelinePlayer>();
    tracker->GetMappedLightScripts().at("1").lightScript->SetTimeline(player);

    application.streaming = true;  // a sync starts: nothing to bring up to date
    helper->OnSyncingChanged(true);
    EXPECT_EQ(player->updates, 0);

    SetDetectFps(60);
    tracker->SetEnabled(true);
    engine->Hold();
    ASSERT_TRUE(FeedUntil([&] { return engine->runs == 1; }));
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        engine->Release();
    });
    application.streaming = false;
    helper->OnSyncingChanged(false);
    EXPECT_EQ(engine->finished, 1);  // waited for the inference first
    EXPECT_EQ(player->updates, 1);
    releaser.join();

    // The tracker asks the application, not the signal: a stale "off" while sync runs does nothing.
    application.streaming = true;
    helper->OnSyncingChanged(false);
    EXPECT_EQ(player->updates, 1);

    // A stopped tracker leaves the scripts alone.
    tracker->Deinit();
    application.streaming = false;
    tracker->OnSyncStateChanged(&application);
    EXPECT_EQ(player->updates, 1);
}

// The developer window's item: its readings are properties set by name (what the tracker has not
// set yet reads "unset"), and its function resets their minima and maxima.
class DebugWindowItem : public AIDebugImage {
    Q_OBJECT

public:
    DebugWindowItem() {
        for (const char* name : {"modelPath", "adapterDesc", "mappingPath", "accuracy", "detectedClass"}) {
            setProperty(name, "unset");
        }
    }
    Q_INVOKABLE void resetMinMaxValues() { ++resets; }

    int resets = 0;
};

class AIContentTrackerDebugViewTest : public AIContentTrackerTest {
protected:
    void SetUp() override {
        if (!TestQt::EnsureGuiApplication()) {
            GTEST_SKIP() << "another kind of Qt application exists in this process";
        }
        AIContentTrackerTest::SetUp();
        view = std::make_unique<DebugWindowItem>();
    }
    void TearDown() override {
        AIContentTrackerTest::TearDown();
        view.reset();
    }

    std::string Text(const char* property) { return view->property(property).toString().toStdString(); }
    void RunGuiTasks() { coreAccess->executor->RunMainThreadTasks(); }
    void Paint() {
        QImage canvas(32, 32, QImage::Format_ARGB32);
        QPainter painter(&canvas);
        view->paint(&painter);
    }

    std::unique_ptr<DebugWindowItem> view;
};

TEST_F(AIContentTrackerDebugViewTest, AnAttachedViewShowsTheModelAndEveryResultWithTheMappingLabels) {
    tracker = AIContentTracker::Create(
        coreAccess, configuration, settings, [this] { return engine; }, [this] { return effect; });
    tracker->SetClock(clock.Reader());
    tracker->SetDebugView(view.get());
    tracker->SetEnabled(true);
    tracker->PreInit(0);
    // The model's description arrives with a pass of the GUI thread after the initialisation.
    ASSERT_TRUE(Eventually([&] {
        RunGuiTasks();
        return Text("modelPath") != "unset";
    }));
    EXPECT_EQ(view->width(), 32.0);
    EXPECT_EQ(view->height(), 32.0);
    EXPECT_EQ(Text("modelPath"), settings.modelPath);
    EXPECT_EQ(Text("adapterDesc"), "fake");
    EXPECT_EQ(Text("mappingPath"), "");
    EXPECT_FALSE(view->property("modelFloat16").toBool());
    EXPECT_FALSE(view->property("gpuFloat16").toBool());
    EXPECT_TRUE(view->property("explosionEnabled").toBool());

    SetDetectFps(60);
    ASSERT_TRUE(FeedUntil([&] { return effect->applied.size() == 1; }));
    EXPECT_EQ(view->resets, 1);
    EXPECT_TRUE(view->property("fullGpuPipeline").toBool());
    EXPECT_EQ(effect->applied[0].detections[0].threshold, 0.0f);  // the effect never sees it
    Paint();
    EXPECT_EQ(Text("detectedClass"), "[explosions] [0.90]");
    EXPECT_EQ(Text("accuracy"), "[0.90] ");

    // Further results of the same kind of frame keep the readings.
    ASSERT_TRUE(FeedUntil([&] { return effect->applied.size() == 2; }));
    EXPECT_EQ(view->resets, 1);

    // The debug window's toggle shows the effect's new state on the view.
    AIContentTrackerHelper helper(nullptr, tracker, nullptr, nullptr, configuration);
    for (int flip = 0; flip < 2; ++flip) {
        const bool before = effect->enabled;
        helper.toggleExplosionEffect();
        EXPECT_EQ(effect->enabled, !before);
        EXPECT_EQ(view->property("explosionEnabled").toBool(), !before);
    }
}

TEST_F(AIContentTrackerDebugViewTest, WithoutAViewOrWhileHiddenNothingIsShown) {
    tracker = AIContentTracker::Create(
        coreAccess, configuration, settings, [this] { return engine; }, [this] { return effect; });
    tracker->SetClock(clock.Reader());
    tracker->SetEnabled(true);
    tracker->PreInit(0);
    ASSERT_TRUE(Eventually([&] { return tracker->IsInitialised(); }));
    RunGuiTasks();
    EXPECT_EQ(Text("modelPath"), "unset");
    EXPECT_EQ(Text("mappingPath"), "unset");

    tracker->SetDebugView(view.get());
    view->setVisible(false);
    SetDetectFps(60);
    ASSERT_TRUE(FeedUntil([&] { return effect->applied.size() == 1; }));
    EXPECT_EQ(view->resets, 1);  // the readings reset even while hidden
    EXPECT_FALSE(view->property("fullGpuPipeline").toBool());
    Paint();
    EXPECT_EQ(Text("detectedClass"), "");  // no result was handed to the hidden view

    tracker->SetDebugView(nullptr);
    view->setVisible(true);
    ASSERT_TRUE(FeedUntil([&] { return effect->applied.size() == 2; }));
    Paint();
    EXPECT_EQ(Text("detectedClass"), "");
}

}  // namespace
}  // namespace Corvane

#include "AIContentTrackerTest.moc"
