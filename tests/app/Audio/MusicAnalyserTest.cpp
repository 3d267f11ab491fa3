#include "SignalGenerator.h"

#include "Source/Audio/MusicAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <dirent.h>
#include <fstream>
#include <mutex>
#include <random>

namespace {

using Audio::AudioData;
using Audio::AudioInfo;
using Audio::AudioSampleFormat;
using Audio::MusicAnalyser;
using Audio::MusicAnalyserOptions;
using Audio::MusicAnalyserParams;

constexpr std::uint32_t kBlock = MusicAnalyser::kBlockSize;

AudioInfo Stereo(std::uint32_t rate = 48000)
{
    AudioInfo info;
    info.format = AudioSampleFormat::Float32;
    info.bitsPerSample = 32;
    info.channels = 2;
    info.sampleRate = rate;
    info.bufferDurationMs = 512.0 * 1000.0 / rate;
    return info;
}

float Frequency(float note)
{
    return 440.0f * std::pow(2.0f, (note - 69.0f) / 12.0f);
}

class PeakRecorder : public Audio::IMusicAnalyserDebugger {
public:
    void OnAnalyserSettings(float, float, float, double) override {}
    void OnBandSignals(const std::vector<std::unique_ptr<float[]>>&, std::uint32_t) override {}
    void OnBandLevels(const std::vector<float>&, float) override {}
    void OnChannelOutput(std::uint32_t, const std::vector<int>&, const std::vector<int>&, const std::vector<float>&,
                         const std::vector<float>&, float, float, double) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++passes;
        changed.notify_all();
    }
    void OnPeakLevel(float raw, float normalised) override
    {
        rawPeak = raw;
        normalisedPeak = normalised;
    }
    void OnEvents(bool, bool, float, float) override {}
    void OnColorRecords(const std::vector<std::array<float, 3>>&, const std::vector<std::array<float, 3>>&) override {}
    void OnBandFrequencies(const std::vector<float>&) override {}

    float rawPeak = -1;
    float normalisedPeak = -1;
    std::mutex mutex;
    std::condition_variable changed;
    int passes = 0;
};

// An analyser without its thread, on a clock the test moves: passes are run by the test.
class MusicAnalysis : public ::testing::Test {
protected:
    void Make(const MusicAnalyserOptions& newOptions = {}, std::uint32_t rate = 48000)
    {
        options = newOptions;
        analyser = MusicAnalyser::Create(options, [this] { return now; }, false);
        analyser->SetAudioInfo(Stereo(rate), false);
    }

    void Feed(const float* samples, std::uint32_t frames, std::uint32_t channels, std::int64_t stepMs = 11,
              bool fromInput = false, float noiseFloor = 0.003f, float gain = 1.0f)
    {
        now += stepMs;
        AudioData data{samples, frames, noiseFloor, fromInput, gain};
        outputs.resize(channels);
        analyser->Analyse(data, params, channels, minor, major, outputs);
    }

    void FeedSignal(const corvane::test::StereoSignal& signal, std::uint32_t channels)
    {
        for (std::uint32_t at = 0; at + kBlock <= signal.Frames(); at += kBlock) {
            Feed(signal.At(at), kBlock, channels);
        }
    }

    std::int64_t now = 50000;
    MusicAnalyserOptions options;
    MusicAnalyserParams params;
    std::shared_ptr<MusicAnalyser> analyser;
    std::vector<float> outputs;
    bool minor = false;
    bool major = false;
};

TEST_F(MusicAnalysis, BandCentresFollowTheCutoffAndTheAnchor)
{
    Make();
    const auto signal = corvane::test::Sine(kBlock, 440.0f, 0.5f);
    Feed(signal.At(0), kBlock, 4);
    const auto state = analyser->Read();
    ASSERT_EQ(state.centres.size(), 5u);
    EXPECT_NEAR(state.centres[0], 146.83f, 0.01f);
    const float notes[] = {66, 82, 98, 114};
    for (int b = 1; b <= 4; ++b) {
        EXPECT_NEAR(state.centres[b], Frequency(notes[b - 1]), 0.01f) << b;
    }
}

TEST_F(MusicAnalysis, CentresStayBelowNinetyPercentOfNyquistWithManyBands)
{
    MusicAnalyserOptions wide;
    wide.AnchorPitch = 143;
    Make(wide, 44100);
    std::mt19937 random(7);
    std::uniform_real_distribution<float> noise(-0.8f, 0.8f);
    std::vector<float> samples(2 * kBlock);
    for (int round = 0; round < 40; ++round) {
        for (auto& sample : samples) {
            sample = noise(random);
        }
        Feed(samples.data(), kBlock, 19);
        analyser->Interpolate(30.0);
    }
    const auto state = analyser->Read();
    for (float centre : state.centres) {
        EXPECT_LT(centre, 0.45f * 44100.0f + 0.01f);
    }
    for (float level : state.levels) {
        ASSERT_TRUE(std::isfinite(level));
        EXPECT_LE(level, 10.0f * 5.0f);
    }
    for (float output : outputs) {
        ASSERT_TRUE(std::isfinite(output));
    }
}

TEST_F(MusicAnalysis, A440SineLandsInTheBandCentredOnIt)
{
    MusicAnalyserOptions layout;
    layout.AnchorPitch = 145;  // band 1 at note 69 (440 Hz), band 2 at 1397 Hz, band 3 at 4186 Hz
    Make(layout);
    FeedSignal(corvane::test::Sine(40 * kBlock, 440.0f, 0.5f), 4);
    const auto state = analyser->Read();
    ASSERT_NEAR(state.centres[1], 440.0f, 0.01f);
    EXPECT_GT(state.levels[1], 2.0f * state.levels[2]);
    EXPECT_GT(state.levels[1], 2.0f * state.levels[3]);
}

TEST_F(MusicAnalysis, PeakJumpSetsTheFollowerAboveThePeak)
{
    Make();
    auto recorder = std::make_shared<PeakRecorder>();
    analyser->SetDebugger(recorder);
    const auto quiet = corvane::test::Sine(kBlock, 440.0f, 0.1f);
    Feed(quiet.At(0), kBlock, 2);
    EXPECT_NEAR(recorder->normalisedPeak, 0.8f, 1e-3);
    const auto loud = corvane::test::Sine(kBlock, 440.0f, 0.5f);
    Feed(loud.At(0), kBlock, 2);
    EXPECT_NEAR(recorder->normalisedPeak, 0.8f, 1e-3) << "a jump above 1.5 × the follower re-levels it";
    EXPECT_NEAR(analyser->Read().peakFollower, 1.25f * recorder->rawPeak, 1e-4);
}

TEST_F(MusicAnalysis, LongGapsDropTheFollower)
{
    Make();
    const auto loud = corvane::test::Sine(kBlock, 440.0f, 0.5f);
    const auto soft = corvane::test::Sine(kBlock, 440.0f, 0.2f);
    Feed(loud.At(0), kBlock, 2);
    const float raised = analyser->Read().peakFollower;
    Feed(soft.At(0), kBlock, 2, 1000);
    EXPECT_FLOAT_EQ(analyser->Read().peakFollower, raised) << "1.0 s is not a gap";
    Feed(soft.At(0), kBlock, 2, 1200);
    EXPECT_LT(analyser->Read().peakFollower, raised);
    EXPECT_NEAR(analyser->Read().peakFollower, 1.25f * 0.2f, 0.01f);
}

TEST_F(MusicAnalysis, QuietInputIsSilencedAndQuietPlayedAudioPasses)
{
    Make();
    auto recorder = std::make_shared<PeakRecorder>();
    analyser->SetDebugger(recorder);
    const auto faint = corvane::test::Sine(kBlock, 440.0f, 0.01f);
    Feed(faint.At(0), kBlock, 2, 11, true, 0.05f);
    EXPECT_EQ(recorder->normalisedPeak, 0.0f);

    Make();
    analyser->SetDebugger(recorder);
    const auto whisper = corvane::test::Sine(kBlock, 440.0f, 0.002f);
    Feed(whisper.At(0), kBlock, 2, 11, false, 0.003f);
    EXPECT_NEAR(recorder->normalisedPeak, recorder->rawPeak, 1e-7);
    EXPECT_GT(recorder->rawPeak, 0.0f);
}

TEST_F(MusicAnalysis, FirstBlockReportsEventsAtOnce)
{
    Make();
    const auto signal = corvane::test::Sine(kBlock, 440.0f, 0.5f);
    Feed(signal.At(0), kBlock, 2);
    EXPECT_TRUE(minor);
    EXPECT_TRUE(major);
    Feed(signal.At(0), kBlock, 2);
    EXPECT_FALSE(minor) << "the next window closes only after 200 ms";
}

TEST_F(MusicAnalysis, LongHistoryIsBoundedByTheRing)
{
    MusicAnalyserOptions longHistory;
    longHistory.LPFPeakValueHistorySize = 1000;
    Make(longHistory);
    auto state = analyser->Read();
    EXPECT_EQ(state.ringLength, static_cast<std::uint32_t>(48000 * 2.5 / 512));
    EXPECT_EQ(state.medianWindow, state.ringLength);
    FeedSignal(corvane::test::Sine(100 * kBlock, 60.0f, 0.7f), 3);
    EXPECT_TRUE(std::isfinite(analyser->Read().bassCutoffTarget));

    Make();
    EXPECT_EQ(analyser->Read().medianWindow, 48000u / 512u);
    analyser->SetAudioInfo(Stereo(), false);
    EXPECT_EQ(analyser->Read().ringLength, static_cast<std::uint32_t>(48000 * 2.5 / 512));
    analyser->SetAudioInfo(Stereo(96000), false);
    EXPECT_EQ(analyser->Read().ringLength, static_cast<std::uint32_t>(96000 * 2.5 / 512));
}

TEST_F(MusicAnalysis, DegenerateSettingsGiveFiniteOutputs)
{
    MusicAnalyserOptions flat;
    flat.MinFF = 60;
    flat.MaxFF = 60;
    Make(flat);
    params.BassModLevel = 0;
    params.MaxBassModLevel = 0;
    FeedSignal(corvane::test::ClickTrack(60 * kBlock, 10 * kBlock, 0), 3);
    for (int pass = 0; pass < 10; ++pass) {
        analyser->Interpolate(30.0);
    }
    const auto state = analyser->Read();
    for (float level : state.levels) {
        ASSERT_TRUE(std::isfinite(level));
    }
    EXPECT_EQ(state.bassCutoffTarget, 60.0f);

    MusicAnalyserOptions reversed;
    reversed.MinFF = 90;
    reversed.MaxFF = 40;
    Make(reversed);
    FeedSignal(corvane::test::Sine(60 * kBlock, 50.0f, 0.9f), 3);
    const auto other = analyser->Read();
    EXPECT_GE(other.bassCutoffTarget, 40.0f);
    EXPECT_LE(other.bassCutoffTarget, 90.0f);
    for (float level : other.levels) {
        ASSERT_TRUE(std::isfinite(level));
    }
}

TEST_F(MusicAnalysis, SmoothingIsDefinedPerThirtiethOfASecond)
{
    Make();
    params.ChannelAlphaUp = 0.15f;
    const auto signal = corvane::test::Sine(kBlock, 440.0f, 0.5f);
    Feed(signal.At(0), kBlock, 3);
    const float target = analyser->Read().levels[1];
    ASSERT_GT(target, 0.0f);
    for (int pass = 0; pass < 5; ++pass) {
        analyser->Interpolate(30.0);
    }
    EXPECT_NEAR(analyser->Read().smoothedLevels[1] / target, 0.556f, 1e-3);

    Make();
    Feed(signal.At(0), kBlock, 3);
    for (int pass = 0; pass < 5; ++pass) {
        analyser->Interpolate(15.0);
    }
    EXPECT_NEAR(analyser->Read().smoothedLevels[1] / target, 0.803f, 1e-3);
}

TEST_F(MusicAnalysis, OutputsFollowTheMappedBands)
{
    Make();
    params.ShuffleDelay = 1000000;  // no shuffle during this test
    const auto signal = corvane::test::Sine(kBlock, 440.0f, 0.5f);
    Feed(signal.At(0), kBlock, 3);
    analyser->Interpolate(30.0);
    const auto state = analyser->Read();
    ASSERT_EQ(outputs.size(), 3u);
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_EQ(state.outputs[channel], state.smoothedLevels[channel + 1]);
    }
}

TEST_F(MusicAnalysis, ShuffleCrossfadeTakes228Passes)
{
    Make();
    params.ShuffleDelay = 0;
    params.ChannelShuffleAlpha = 0.02f;
    const auto signal = corvane::test::Sine(kBlock, 440.0f, 0.5f);
    Feed(signal.At(0), kBlock, 4);
    ASSERT_TRUE(analyser->Read().shuffling);
    const auto target = analyser->Read().targetMapping;
    int passes = 0;
    while (analyser->Read().shuffling && passes < 1000) {
        analyser->Interpolate(30.0);
        ++passes;
    }
    EXPECT_EQ(passes, 228);
    EXPECT_EQ(analyser->Read().currentMapping, target);
    EXPECT_EQ(analyser->Read().shuffleProgress, 0.0f);
    auto sorted = target;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2, 3}));
}

TEST_F(MusicAnalysis, FollowerNeverExceedsTheGainCapAfterAPass)
{
    Make();
    const auto signal = corvane::test::Sine(kBlock, 440.0f, 0.9f);
    now += 11;
    AudioData data{signal.At(0), kBlock, 0.003f, false, 0.5f};
    outputs.resize(2);
    analyser->Analyse(data, params, 2, minor, major, outputs);
    ASSERT_GT(analyser->Read().peakFollower, 0.5f);
    analyser->Interpolate(30.0);
    EXPECT_LE(analyser->Read().peakFollower, 0.5f);
}

// How fast the thread keeps up on an idle machine is measured in bench/app/audio/AudioAnalysisBench.cpp;
// here only what holds however loaded the machine is: it runs, named, and never faster than its pace.
TEST(MusicAnalyserThread, RunsNamedBesideTheCaptureThreadAndNeverFasterThanThirtyPassesPerSecond)
{
    auto analyser = MusicAnalyser::Create(MusicAnalyserOptions{});
    analyser->SetAudioInfo(Stereo(), false);
    auto recorder = std::make_shared<PeakRecorder>();
    const auto start = std::chrono::steady_clock::now();
    analyser->SetDebugger(recorder);

    // Feed blocks from this thread while the smoothing thread runs (also a race check under tsan).
    const auto signal = corvane::test::ClickTrack(200 * kBlock, 20 * kBlock, 0);
    std::vector<float> outputs(4);
    bool minor = false;
    bool major = false;
    for (std::uint32_t at = 0; at + kBlock <= signal.Frames(); at += kBlock) {
        analyser->Analyse(AudioData{signal.At(at), kBlock}, MusicAnalyserParams{}, 4, minor, major, outputs);
    }
    {
        std::unique_lock<std::mutex> lock(recorder->mutex);
        ASSERT_TRUE(recorder->changed.wait_for(lock, std::chrono::seconds(30), [&] { return recorder->passes >= 30; }));
    }
    int passes = 0;
    {
        std::lock_guard<std::mutex> lock(recorder->mutex);
        passes = recorder->passes;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Each pass sleeps out the rest of its 33 ms budget (in whole milliseconds), so no pass is shorter
    // than 32 ms. Of the passes reported in the window all but the first and the last lie in it whole.
    constexpr double kShortestPass = 0.032;
    EXPECT_LE(passes, static_cast<int>(seconds / kShortestPass) + 2);
    EXPECT_GT(analyser->LoopRate(), 0.0);
    EXPECT_LE(analyser->LoopRate(), 1.0 / kShortestPass);

    bool named = false;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(tasks)) {
            std::ifstream comm(std::string("/proc/self/task/") + entry->d_name + "/comm");
            std::string name;
            std::getline(comm, name);
            named = named || name == "MusicAnalyser";
        }
        closedir(tasks);
    }
    EXPECT_TRUE(named);
    for (float output : outputs) {
        EXPECT_TRUE(std::isfinite(output));
    }
}

}  // namespace
