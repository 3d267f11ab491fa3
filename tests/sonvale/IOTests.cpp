// Starting and stopping IO, the device clock, and the IO cycle: what clients play comes back on
// the mix stream, what the captured application plays on the application stream.
#include "SonvaleHost.h"

#include <gtest/gtest.h>

#include <time.h>

namespace SonvaleTest {
namespace {

constexpr uint32_t kFrames = 512;
constexpr uint32_t kChannels = 2;

std::vector<float> Filled(float value) { return std::vector<float>(kFrames * kChannels, value); }

// A sample ramp that tells where every sample came from.
std::vector<float> Ramp(float start) {
    std::vector<float> samples(kFrames * kChannels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = start + float(i);
    }
    return samples;
}

uint64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1000000000u + uint64_t(now.tv_nsec);
}

class SonvaleIO : public ::testing::Test {
protected:
    // Runs one cycle with the given client outputs and mix, and returns both input streams.
    std::pair<std::vector<float>, std::vector<float>> Cycle(std::vector<std::pair<uint32_t, const float*>> outputs,
                                                            const float* mix) {
        std::vector<float> app = Filled(-1.0f), mixed = Filled(-1.0f);
        IOCycle cycle;
        cycle.frameCount = kFrames;
        cycle.clientOutputs = std::move(outputs);
        cycle.mix = mix;
        cycle.appInput = app.data();
        cycle.mixInput = mixed.data();
        EXPECT_EQ(host.RunCycle(cycle), 0);
        return {app, mixed};
    }

    SonvaleHost host;
};

TEST_F(SonvaleIO, StartAndStopAreCountedAndOwnTheRings) {
    const auto running = SonvaleHost::Address(kAudioDevicePropertyDeviceIsRunning);
    EXPECT_EQ(host.StopIO(1), kAudioHardwareIllegalOperationError) << "stop without start";
    EXPECT_EQ(host.Calls().StartIO(host.Driver(), kObjectOutputStream, 1), kAudioHardwareBadObjectError);
    EXPECT_EQ(host.StartIO(1), 0);
    EXPECT_EQ(host.Get<uint32_t>(kObjectDevice, running), 1u);
    EXPECT_EQ(host.StartIO(2), 0);
    EXPECT_EQ(host.StopIO(2), 0);
    EXPECT_EQ(host.Get<uint32_t>(kObjectDevice, running), 1u);

    // The rings are still there: the mix comes back.
    const std::vector<float> mix = Ramp(1.0f);
    EXPECT_EQ(Cycle({}, mix.data()).second, mix);

    EXPECT_EQ(host.StopIO(1), 0);
    EXPECT_EQ(host.Get<uint32_t>(kObjectDevice, running), 0u);
    EXPECT_EQ(host.StopIO(1), kAudioHardwareIllegalOperationError);
    // Without rings the input streams deliver silence and nothing fails.
    const auto [app, mixed] = Cycle({}, mix.data());
    EXPECT_EQ(mixed, Filled(0.0f));
    EXPECT_EQ(app, Filled(0.0f));
}

TEST_F(SonvaleIO, WillDoOnlyTheThreeOperationsInPlace) {
    struct Case {
        uint32_t operation;
        Boolean willDo;
    };
    const Case cases[] = {
        {kAudioServerPlugInIOOperationReadInput, 1},     {kAudioServerPlugInIOOperationProcessOutput, 1},
        {kAudioServerPlugInIOOperationWriteMix, 1},      {kAudioServerPlugInIOOperationThread, 0},
        {kAudioServerPlugInIOOperationCycle, 0},         {kAudioServerPlugInIOOperationConvertInput, 0},
        {kAudioServerPlugInIOOperationProcessInput, 0},  {kAudioServerPlugInIOOperationMixOutput, 0},
        {kAudioServerPlugInIOOperationProcessMix, 0},    {kAudioServerPlugInIOOperationConvertMix, 0},
    };
    for (const Case& c : cases) {
        Boolean willDo = 7, inPlace = 7;
        EXPECT_EQ(host.Calls().WillDoIOOperation(host.Driver(), kObjectDevice, 1, c.operation, &willDo, &inPlace), 0);
        EXPECT_EQ(willDo, c.willDo) << c.operation;
        EXPECT_EQ(inPlace, 1);
    }
    EXPECT_EQ(host.Calls().WillDoIOOperation(host.Driver(), kObjectDevice, 1, kAudioServerPlugInIOOperationReadInput,
                                             nullptr, nullptr),
              0);
    EXPECT_EQ(host.Calls().WillDoIOOperation(host.Driver(), kObjectMixInputStream, 1,
                                             kAudioServerPlugInIOOperationReadInput, nullptr, nullptr),
              kAudioHardwareBadObjectError);
}

TEST_F(SonvaleIO, DoIOOperationNeedsOneOfTheThreeStreams) {
    ASSERT_EQ(host.StartIO(1), 0);
    std::vector<float> buffer = Filled(1.0f);
    for (const AudioObjectID object : std::initializer_list<AudioObjectID>{kObjectPlugIn, kObjectDevice, kObjectInputMasterMute, 15, 33}) {
        EXPECT_EQ(host.Calls().DoIOOperation(host.Driver(), kObjectDevice, object, 1,
                                             kAudioServerPlugInIOOperationWriteMix, kFrames, nullptr, buffer.data(),
                                             nullptr),
                  kAudioHardwareBadObjectError)
            << object;
    }
    // The stream matters only for reading: a mix written "to" an input stream still lands in the mix.
    EXPECT_EQ(host.Calls().DoIOOperation(host.Driver(), kObjectDevice, kObjectAppInputStream, 1,
                                         kAudioServerPlugInIOOperationWriteMix, kFrames, nullptr, buffer.data(), nullptr),
              0);
    EXPECT_EQ(Cycle({}, nullptr).second, buffer);
    EXPECT_EQ(host.StopIO(1), 0);
}

TEST_F(SonvaleIO, InputsAreSilentUntilTheirRingIsWritten) {
    ASSERT_EQ(host.StartIO(1), 0);
    auto [app, mixed] = Cycle({}, nullptr);
    EXPECT_EQ(app, Filled(0.0f));
    EXPECT_EQ(mixed, Filled(0.0f));
    EXPECT_EQ(host.StopIO(1), 0);
}

TEST_F(SonvaleIO, MixComesBackOnStreamFourAndTheCapturedApplicationOnStreamThree) {
    ASSERT_EQ(host.AddClient(1, 100, "org.example.player"), 0);
    ASSERT_EQ(host.AddClient(2, 200, "org.example.browser"), 0);
    ASSERT_EQ(host.SetCaptureFilter("org.example.player"), 0);
    ASSERT_EQ(host.StartIO(1), 0);
    ASSERT_EQ(host.StartIO(2), 0);

    const std::vector<float> player = Ramp(1000.0f), browser = Ramp(5000.0f), mix = Ramp(9000.0f);
    auto [app, mixed] = Cycle({{1, player.data()}, {2, browser.data()}}, mix.data());
    EXPECT_EQ(app, player) << "only the captured application";
    EXPECT_EQ(mixed, mix);

    ASSERT_EQ(host.SetCaptureFilter("org.example.browser"), 0);
    std::tie(app, mixed) = Cycle({}, mix.data());
    EXPECT_EQ(app, Filled(0.0f)) << "the choice changed: the application ring was emptied";
    std::tie(app, mixed) = Cycle({{1, player.data()}, {2, browser.data()}}, mix.data());
    EXPECT_EQ(app, browser);

    ASSERT_EQ(host.SetCaptureFilter(""), 0);
    std::tie(app, mixed) = Cycle({{1, player.data()}, {2, browser.data()}}, mix.data());
    EXPECT_EQ(app, Filled(0.0f)) << "the empty choice captures nobody";
    EXPECT_EQ(mixed, mix);
}

TEST_F(SonvaleIO, ClientsThatStartAfterTheChoiceAreCapturedOnlyAfterTheNextChoice) {
    ASSERT_EQ(host.SetCaptureFilter("org.example.player"), 0);
    ASSERT_EQ(host.AddClient(1, 100, "org.example.player"), 0);
    ASSERT_EQ(host.StartIO(1), 0);
    const std::vector<float> player = Ramp(1000.0f);
    EXPECT_EQ(Cycle({{1, player.data()}}, nullptr).first, Filled(0.0f));
    ASSERT_EQ(host.SetCaptureFilter("org.example.player"), 0);
    EXPECT_EQ(Cycle({{1, player.data()}}, nullptr).first, player);
}

TEST_F(SonvaleIO, TwoClientsOfTheCapturedApplicationAreWrittenOneAfterTheOther) {
    ASSERT_EQ(host.AddClient(1, 100, "org.example.player"), 0);
    ASSERT_EQ(host.AddClient(2, 100, "org.example.player"), 0);
    ASSERT_EQ(host.AddClient(3, 300, "org.example.other"), 0);
    ASSERT_EQ(host.SetCaptureFilter("org.example.player"), 0);
    ASSERT_EQ(host.StartIO(1), 0);

    // 512 frames each: the ring (2048 frames) holds both buffers back to back; a read of 1024
    // frames returns them in order, not summed.
    const std::vector<float> first = Ramp(0.0f), second = Ramp(100000.0f), other = Ramp(-5000.0f);
    IOCycle cycle;
    cycle.frameCount = kFrames;
    cycle.clientOutputs = {{1, first.data()}, {3, other.data()}, {2, second.data()}};
    ASSERT_EQ(host.RunCycle(cycle), 0);

    std::vector<float> both(2 * kFrames * kChannels, -1.0f);
    ASSERT_EQ(host.Calls().DoIOOperation(host.Driver(), kObjectDevice, kObjectAppInputStream, 1,
                                         kAudioServerPlugInIOOperationReadInput, 2 * kFrames, nullptr, both.data(),
                                         nullptr),
              0);
    std::vector<float> expected = first;
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(both, expected);
}

TEST_F(SonvaleIO, OutputMasterMuteSilencesBothInputs) {
    ASSERT_EQ(host.AddClient(1, 100, "org.example.player"), 0);
    ASSERT_EQ(host.SetCaptureFilter("org.example.player"), 0);
    ASSERT_EQ(host.StartIO(1), 0);
    const auto mute = SonvaleHost::Address(kAudioBooleanControlPropertyValue);
    ASSERT_EQ(host.Set<uint32_t>(kObjectOutputMasterMute, mute, 1), 0);
    const std::vector<float> player = Ramp(1.0f), mix = Ramp(2.0f);
    auto [app, mixed] = Cycle({{1, player.data()}}, mix.data());
    EXPECT_EQ(app, Filled(0.0f));
    EXPECT_EQ(mixed, Filled(0.0f));

    ASSERT_EQ(host.Set<uint32_t>(kObjectOutputMasterMute, mute, 0), 0);
    std::tie(app, mixed) = Cycle({{1, player.data()}}, mix.data());
    EXPECT_EQ(app, player);
    EXPECT_EQ(mixed, mix);
    // The other mutes only keep state.
    ASSERT_EQ(host.Set<uint32_t>(kObjectOutputMute1, mute, 1), 0);
    EXPECT_EQ(Cycle({}, mix.data()).second, mix);
}

TEST_F(SonvaleIO, RingsFollowTheFormatCurrentWhenIOStarts) {
    auto* sixChannels = const_cast<AudioStreamBasicDescription*>(&host.Exports().supportedFormats[8 + 5]);
    ASSERT_EQ(host.Calls().PerformDeviceConfigurationChange(host.Driver(), kObjectDevice, 0, sixChannels), 0);
    ASSERT_EQ(host.StartIO(1), 0);
    // 2048 frames of 24 bytes: a 2048-frame write fits, 2049 frames do not.
    std::vector<float> samples(2049 * 6, 0.25f);
    EXPECT_EQ(host.Calls().DoIOOperation(host.Driver(), kObjectDevice, kObjectOutputStream, 1,
                                         kAudioServerPlugInIOOperationWriteMix, 2048, nullptr, samples.data(), nullptr),
              0);
    std::vector<float> back(2048 * 6, -1.0f);
    EXPECT_EQ(host.Calls().DoIOOperation(host.Driver(), kObjectDevice, kObjectMixInputStream, 1,
                                         kAudioServerPlugInIOOperationReadInput, 2048, nullptr, back.data(), nullptr),
              0);
    EXPECT_EQ(back, std::vector<float>(2048 * 6, 0.25f));
    EXPECT_EQ(host.StopIO(1), 0);
}

class SonvaleClock : public SonvaleIO, public ::testing::WithParamInterface<int> {};

// At 44100 Hz (entry 1) and, after a configuration change, at 96000 Hz (entry 25).
TEST_P(SonvaleClock, ZeroTimeStampAdvancesOnePeriodPerCall) {
    const AudioStreamBasicDescription* entry = &host.Exports().supportedFormats[GetParam()];
    ASSERT_EQ(host.Calls().PerformDeviceConfigurationChange(host.Driver(), kObjectDevice, 0,
                                                            const_cast<AudioStreamBasicDescription*>(entry)),
              0);
    ASSERT_EQ(host.StartIO(1), 0);
    const uint64_t started = MonotonicNanoseconds();
    const double period = 1e9 / entry->mSampleRate * 2048; // host ticks are nanoseconds
    double sampleTime = -1;
    uint64_t hostTime = 0, seed = 0;
    ASSERT_EQ(host.Calls().GetZeroTimeStamp(host.Driver(), kObjectDevice, 1, &sampleTime, &hostTime, &seed), 0);
    EXPECT_EQ(seed, 1u);
    const double firstCount = sampleTime / 2048.0;
    EXPECT_LE(firstCount, 1.0);
    const uint64_t anchor = uint64_t(double(hostTime) - firstCount * period);
    EXPECT_LE(anchor, started);

    // Wait until more than three periods have passed since the anchor.
    while (MonotonicNanoseconds() < anchor + uint64_t(3.2 * period)) {
        timespec pause{0, 1000000};
        nanosleep(&pause, nullptr);
    }
    for (double count = firstCount + 1; count <= 3; ++count) {
        ASSERT_EQ(host.Calls().GetZeroTimeStamp(host.Driver(), kObjectDevice, 1, &sampleTime, &hostTime, &seed), 0);
        EXPECT_EQ(sampleTime, 2048.0 * count) << "one period per call";
        EXPECT_NEAR(double(hostTime), double(anchor) + count * period, 2.0);
    }
    EXPECT_EQ(host.StopIO(1), 0);
}

INSTANTIATE_TEST_SUITE_P(Rates, SonvaleClock, ::testing::Values(1, 25));

} // namespace
} // namespace SonvaleTest
