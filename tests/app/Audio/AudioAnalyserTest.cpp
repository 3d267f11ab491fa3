#include "common/app/AudioLogRecorder.h"
#include "SignalGenerator.h"

#include "Source/Audio/AudioAnalyser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using Audio::AudioAnalyser;
using Audio::AudioAnalyserOptions;
using Audio::AudioData;
using Audio::AudioInfo;
using Audio::AudioSampleFormat;
using corvane::test::StereoSignal;

constexpr std::uint32_t kBlock = AudioAnalyser::kBlockSize;

AudioInfo StereoFloat(std::uint32_t channels = 2)
{
    AudioInfo info;
    info.format = AudioSampleFormat::Float32;
    info.bitsPerSample = 32;
    info.channels = channels;
    info.sampleRate = 48000;
    info.bufferDurationMs = 1024.0 / 48.0;
    return info;
}

class RecordingDebugger : public Audio::IAudioAnalyserDebugger {
public:
    void OnEnergyData(float flux, float, float, float, float left, float right, std::uint64_t preheat,
                      std::uint64_t total, bool) override
    {
        ++blocks;
        lastFlux = flux;
        lastLeft = left;
        lastRight = right;
        lastPreheat = preheat;
        totalPreheat = total;
    }
    void OnAnalysedArea(const std::vector<Graphics::AnalyzedArea>&, float, float) override {}

    int blocks = 0;
    float lastFlux = 0;
    float lastLeft = 0;
    float lastRight = 0;
    std::uint64_t lastPreheat = 0;
    std::uint64_t totalPreheat = 0;
};

// An analyser on a clock that the test moves.
class EnergyBeat : public ::testing::Test {
protected:
    void SetUp() override
    {
        analyser = std::make_shared<AudioAnalyser>([this] { return now; });
        analyser->SetAudioInfo(StereoFloat());
    }

    // Feeds the signal in buffers of `frames`, moving the clock by `stepMs` before each buffer, and
    // returns the first level after each buffer.
    std::vector<float> Feed(const StereoSignal& signal, std::uint32_t frames, std::int64_t stepMs,
                            std::vector<float>* right = nullptr)
    {
        std::vector<float> firstLevels;
        levelsSeen.clear();
        std::vector<float> levels(2, 0.0f);
        for (std::uint32_t at = 0; at + frames <= signal.Frames(); at += frames) {
            now += stepMs;
            analyser->Analyse(AudioData{signal.At(at), frames}, options, levels, options.fluxThreshold);
            firstLevels.push_back(levels[0]);
            levelsSeen.push_back(std::max(levels[0], levels[1]));
            if (right) {
                right->push_back(levels[1]);
            }
        }
        return firstLevels;
    }

    std::int64_t now = 100000;
    std::vector<float> levelsSeen;  // the larger of the two levels after each buffer
    AudioAnalyserOptions options;
    std::shared_ptr<AudioAnalyser> analyser;
};

TEST_F(EnergyBeat, ClickTrackGivesABeatPerClickAfterThePreheat)
{
    corvane::test::AudioLogRecorder log;
    const std::uint32_t period = 24 * kBlock;  // a click every 512 ms
    const auto signal = corvane::test::ClickTrack(1500 * kBlock, period, 0);
    Feed(signal, kBlock, 21);
    const auto levels = levelsSeen;

    EXPECT_EQ(log.Count("Haven't got audio since 1 second, so reset...\n"), 1) << "the first block resets";
    int beatsInPreheat = 0;
    int beatsAfter = 0;
    int missed = 0;
    int spurious = 0;
    for (std::size_t block = 0; block < levels.size(); ++block) {
        const bool click = block % 24 == 0;
        const bool beat = levels[block] == options.highLevel;
        // 10 s of preheat at 21 ms per block, counted from the first click that lifted the target.
        if (block <= 10000 / 21 + 1) {
            beatsInPreheat += beat ? 1 : 0;
            continue;
        }
        if (click) {
            missed += beat ? 0 : 1;
            beatsAfter += beat ? 1 : 0;
        } else {
            spurious += beat ? 1 : 0;
            ASSERT_EQ(levels[block], options.lowLevel);
        }
    }
    EXPECT_EQ(beatsInPreheat, 0);
    EXPECT_EQ(missed, 0);
    EXPECT_EQ(spurious, 0);
    EXPECT_GE(beatsAfter, 40);
    EXPECT_GE(analyser->DecayTarget(), 0.5f);
}

TEST_F(EnergyBeat, BuffersSmallerThanABlockCompleteItOnTheThirdCall)
{
    RecordingDebugger debugger;
    auto shared = std::shared_ptr<RecordingDebugger>(&debugger, [](RecordingDebugger*) {});
    analyser->SetDebugger(shared);
    const auto signal = corvane::test::Sine(480 * 3, 440.0f, 0.5f);
    std::vector<float> levels(2, 0.0f);
    analyser->Analyse(AudioData{signal.At(0), 480}, options, levels, options.fluxThreshold);
    EXPECT_EQ(analyser->WritePosition(), 480u);
    EXPECT_EQ(levels[0], options.lowLevel) << "the first call fills the levels with the low level";
    EXPECT_EQ(debugger.blocks, 0);
    analyser->Analyse(AudioData{signal.At(480), 480}, options, levels, options.fluxThreshold);
    analyser->Analyse(AudioData{signal.At(960), 480}, options, levels, options.fluxThreshold);
    EXPECT_EQ(debugger.blocks, 1);
    EXPECT_EQ(analyser->WritePosition(), 416u);
    // The block's mean absolute level (that of a sine) divided by the three pieces that made the block.
    EXPECT_NEAR(debugger.lastLeft, 0.5f * 2.0f / 3.14159f / 3.0f, 0.005f);
    EXPECT_EQ(debugger.totalPreheat, 10000u);
}

TEST_F(EnergyBeat, LocalisationScalesTheQuieterSide)
{
    const std::uint32_t period = 24 * kBlock;
    const auto signal = corvane::test::ClickTrack(700 * kBlock, period, 0, 0.2f, 0.1f);
    std::vector<float> right;
    const auto left = Feed(signal, kBlock, 21, &right);
    bool sawBeat = false;
    for (std::size_t block = 0; block < left.size(); ++block) {
        if (left[block] == options.highLevel) {
            sawBeat = true;
            EXPECT_NEAR(right[block], options.highLevel * 0.5f, 1e-4);
        }
    }
    EXPECT_TRUE(sawBeat);

    options.localisation = false;
    const auto loud = corvane::test::ClickTrack(100 * kBlock, period, 0, 0.2f, 0.1f);
    right.clear();
    const auto plain = Feed(loud, kBlock, 21, &right);
    for (std::size_t block = 0; block < plain.size(); ++block) {
        EXPECT_EQ(plain[block], right[block]);
    }
}

TEST_F(EnergyBeat, SingleChannelChangesOnlyTheFirstLevel)
{
    analyser->SetAudioInfo(StereoFloat(1));
    std::vector<float> mono(700 * kBlock, 0.0f);
    const auto clicks = corvane::test::ClickTrack(700 * kBlock, 24 * kBlock, 0);
    for (std::size_t i = 0; i < mono.size(); ++i) {
        mono[i] = clicks.samples[2 * i];
    }
    std::vector<float> levels(1, 0.0f);
    int beats = 0;
    for (std::uint32_t at = 0; at + kBlock <= mono.size(); at += kBlock) {
        now += 21;
        analyser->Analyse(AudioData{mono.data() + at, kBlock}, options, levels, options.fluxThreshold);
        beats += levels[0] == options.highLevel ? 1 : 0;
    }
    EXPECT_GT(beats, 5);
}

TEST_F(EnergyBeat, GapsLongerThanTheResetTimeRestartTheAnalysis)
{
    corvane::test::AudioLogRecorder log;
    const auto signal = corvane::test::Sine(4 * kBlock, 440.0f, 0.5f);
    std::vector<float> levels(2);
    const std::int64_t steps[] = {0, 1000, 1500};
    for (int i = 0; i < 3; ++i) {
        now += steps[i];
        analyser->Analyse(AudioData{signal.At(i * kBlock), kBlock}, options, levels, options.fluxThreshold);
    }
    EXPECT_EQ(log.Count("so reset"), 2) << "the first block and the 1.5 s gap reset; 1.0 s does not";
}

TEST_F(EnergyBeat, SilenceDecaysTheUltimateEnergyEveryThreeSeconds)
{
    corvane::test::AudioLogRecorder log;
    const auto clicks = corvane::test::ClickTrack(100 * kBlock, 24 * kBlock, 0);
    Feed(clicks, kBlock, 21);
    const float before = analyser->UltimateEnergy();
    const StereoSignal silence = corvane::test::Sine(300 * kBlock, 440.0f, 0.0f);
    Feed(silence, kBlock, 21);  // 6.3 s of silence
    EXPECT_EQ(log.Count("Silence for 3 sec, decay ultimate energy"), 2);
    EXPECT_LT(analyser->UltimateEnergy(), before);
    EXPECT_GE(analyser->UltimateEnergy(), 0.5f);
    EXPECT_GE(analyser->DecayTarget(), 0.5f);
}

TEST_F(EnergyBeat, UnknownFormatKeepsThePreviousLevels)
{
    corvane::test::AudioLogRecorder log;
    auto info = StereoFloat();
    info.format = static_cast<AudioSampleFormat>(12);
    analyser->SetAudioInfo(info);
    const auto signal = corvane::test::Sine(kBlock, 440.0f, 0.5f);
    std::vector<float> levels = {7.0f, 7.0f};
    analyser->Analyse(AudioData{signal.At(0), kBlock}, options, levels, options.fluxThreshold);
    EXPECT_EQ(levels[0], options.lowLevel);
    EXPECT_EQ(log.Count("Unknown audio sample format: 12\n"), 1);
}

}  // namespace
