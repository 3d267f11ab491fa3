#include "common/app/AudioLogRecorder.h"

#include "Source/Audio/AudioUtil.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

using Audio::AudioData;
using Audio::AudioInfo;
using Audio::AudioSampleFormat;

AudioInfo Format(AudioSampleFormat format, unsigned bits, unsigned channels)
{
    AudioInfo info;
    info.format = format;
    info.bitsPerSample = bits;
    info.channels = channels;
    info.sampleRate = 48000;
    return info;
}

TEST(AudioUtil, StereoFloatFramesAreAveragedUntilTheBlockIsFull)
{
    auto util = Audio::AudioUtil::Create(512);
    std::vector<float> samples(600);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<float>(i % 7) * 0.1f - 0.3f;
    }
    auto block = std::make_unique<float[]>(512);
    std::uint32_t position = 0;
    AudioData data{samples.data(), 300};
    const auto info = Format(AudioSampleFormat::Float32, 32, 2);

    EXPECT_EQ(util->CopyAudioData(data, 0, position, block, info, false), 300);
    EXPECT_EQ(position, 300u);
    for (std::uint32_t k = 0; k < 300; ++k) {
        ASSERT_FLOAT_EQ(block[k], (samples[2 * k] + samples[2 * k + 1]) * 0.5f) << k;
    }
    EXPECT_EQ(util->CopyAudioData(data, 0, position, block, info, false), 212);
    EXPECT_EQ(position, 512u);
}

TEST(AudioUtil, IntegerFormatsScaleToUnitRange)
{
    auto util = Audio::AudioUtil::Create(4);
    auto block = std::make_unique<float[]>(4);
    std::uint32_t position = 0;

    const std::int32_t wide[2] = {2000000000, 2000000000};
    util->CopyAudioData(AudioData{wide, 1}, 0, position, block, Format(AudioSampleFormat::Int32, 32, 2), false);
    EXPECT_NEAR(block[0], 2000000000.0 / 2147483648.0, 1e-6);

    const std::int16_t half[2] = {-16384, -16385};
    util->CopyAudioData(AudioData{half, 1}, 0, position, block, Format(AudioSampleFormat::Int16, 16, 2), false);
    // (-16384 + -16385) / 2 truncates toward zero to -16384.
    EXPECT_FLOAT_EQ(block[1], -0.5f);

    const std::int8_t byte[1] = {64};
    util->CopyAudioData(AudioData{byte, 1}, 0, position, block, Format(AudioSampleFormat::Int8, 8, 1), false);
    EXPECT_FLOAT_EQ(block[2], 0.5f);

    const double precise[1] = {0.25};
    util->CopyAudioData(AudioData{precise, 1}, 0, position, block, Format(AudioSampleFormat::Float64, 64, 1), false);
    EXPECT_FLOAT_EQ(block[3], 0.25f);
}

TEST(AudioUtil, HammingWindowScalesTheEdgesAndKeepsTheMiddle)
{
    const std::uint32_t n = 1024;
    auto util = Audio::AudioUtil::Create(n);
    std::vector<float> ones(n, 1.0f);
    auto block = std::make_unique<float[]>(n);
    std::uint32_t position = 0;
    util->CopyAudioData(AudioData{ones.data(), n}, 0, position, block, Format(AudioSampleFormat::Float32, 32, 1),
                        true);
    EXPECT_NEAR(block[0], 0.07672f, 1e-5);
    EXPECT_NEAR(block[n - 1], 0.07672f, 1e-5);
    EXPECT_NEAR(block[n / 2], 1.0f, 1e-4);
}

TEST(AudioUtil, ComplexBlockReceivesRealParts)
{
    auto util = Audio::AudioUtil::Create(4);
    const float mono[4] = {0.5f, -0.5f, 0.25f, 1.0f};
    auto block = std::make_unique<std::complex<float>[]>(4);
    std::uint32_t position = 0;
    EXPECT_EQ(util->CopyAudioData(AudioData{mono, 4}, 0, position, block, Format(AudioSampleFormat::Float32, 32, 1),
                                  false),
              4);
    EXPECT_EQ(block[1], std::complex<float>(-0.5f, 0.0f));
    EXPECT_FLOAT_EQ(util->GetPeakAmplitudeLevelTD(block, 4, 0), 1.0f);
}

TEST(AudioUtil, BadInputIsRefusedWithoutMovingThePosition)
{
    corvane::test::AudioLogRecorder log;
    auto util = Audio::AudioUtil::Create(8);
    auto block = std::make_unique<float[]>(8);
    std::uint32_t position = 3;
    EXPECT_EQ(util->CopyAudioData(AudioData{nullptr, 4}, 0, position, block, Format(AudioSampleFormat::Float32, 32, 1),
                                  false),
              -1);
    EXPECT_EQ(log.Count("Audio data is null\n"), 1);

    const float samples[4] = {};
    auto unknown = Format(static_cast<AudioSampleFormat>(7), 32, 1);
    EXPECT_EQ(util->CopyAudioData(AudioData{samples, 4}, 0, position, block, unknown, false), -1);
    EXPECT_EQ(log.Count("Unknown audio sample format: 7\n"), 1);
    EXPECT_EQ(position, 3u);
}

TEST(AudioUtil, ChannelSplitGivesLevelsAndDifference)
{
    auto util = Audio::AudioUtil::Create(8);
    auto first = std::make_unique<float[]>(8);
    auto second = std::make_unique<float[]>(8);
    const float stereo[8] = {0.2f, 0.1f, -0.2f, -0.1f, 0.2f, 0.1f, -0.2f, -0.1f};
    std::uint32_t position = 0;
    float left = 0;
    float right = 0;
    float difference = 0;
    EXPECT_EQ(util->CopyChannels(AudioData{stereo, 4}, 0, position, first, second, left, right, difference,
                                 Format(AudioSampleFormat::Float32, 32, 2)),
              4);
    EXPECT_FLOAT_EQ(left, 0.2f);
    EXPECT_FLOAT_EQ(right, 0.1f);
    EXPECT_NEAR(difference, 0.0f, 1e-6);
    EXPECT_FLOAT_EQ(second[1], -0.1f);

    const float mono[2] = {0.3f, 0.1f};
    second[4] = 9.0f;
    util->CopyChannels(AudioData{mono, 2}, 0, position, first, second, left, right, difference,
                       Format(AudioSampleFormat::Float32, 32, 1));
    EXPECT_FLOAT_EQ(difference, 0.4f);
    EXPECT_EQ(right, 0.0f);
    EXPECT_EQ(second[4], 9.0f) << "one channel leaves the second block untouched";
}

TEST(AudioUtil, LevelsOfEmptyRangesAreDefined)
{
    auto util = Audio::AudioUtil::Create(4);
    auto block = std::make_unique<float[]>(4);
    EXPECT_EQ(util->GetPeakAmplitudeLevelTD(block, 0, 0), 0.0f);
    EXPECT_EQ(util->GetPeakAmplitudeLevelTD(block, 2, 0xFFFFFFFFu), 0.0f);
    float maximum = -1;
    float minimum = -1;
    util->GetAmplitudeRange(block, 0, maximum, minimum);
    EXPECT_EQ(maximum, 0.0f);
    EXPECT_EQ(minimum, 3.4028235e38f);
}

TEST(AudioUtil, TransformOfAnImpulseIsFlatAndOfASineHasItsBin)
{
    const std::uint32_t n = 64;
    auto util = Audio::AudioUtil::Create(n);
    auto input = std::make_unique<std::complex<float>[]>(n);
    auto output = std::make_unique<std::complex<float>[]>(n);
    input[0] = 1.0f;
    util->FFT(input, n, output);
    for (std::uint32_t i = 0; i < n; ++i) {
        ASSERT_NEAR(output[i].real(), 1.0f, 1e-5) << i;
        ASSERT_NEAR(output[i].imag(), 0.0f, 1e-5) << i;
    }

    for (std::uint32_t i = 0; i < n; ++i) {
        input[i] = std::sin(2.0f * 3.14159265f * 5.0f * static_cast<float>(i) / n);
    }
    util->FFT(input, n, output);
    std::uint32_t bin = 0;
    float peak = 0;
    float rms = 0;
    util->FindPeakBinAndRms(output, 0, n / 2, bin, peak, rms);
    EXPECT_EQ(bin, 5u);
    EXPECT_NEAR(peak, 1.0f, 1e-4);
    EXPECT_NEAR(util->GetBinMagnitude(output, 5), 1.0f, 1e-4);
    EXPECT_EQ(Audio::AudioUtil::ReverseBits(8, 1), 4u);
    EXPECT_EQ(Audio::AudioUtil::ReverseBits(8, 6), 3u);
}

std::vector<unsigned char> ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

std::uint32_t Word(const std::vector<unsigned char>& bytes, std::size_t offset)
{
    return bytes[offset] | (bytes[offset + 1] << 8) | (bytes[offset + 2] << 16) |
           (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

TEST(AudioUtil, WaveFileHasItsSizesAndClampedSamples)
{
    const auto path = (std::filesystem::temp_directory_path() / "corvane-audio-util-test.wav").string();
    std::vector<float> samples(100, 0.0f);
    samples[0] = 1.0f;
    samples[1] = -1.0f;
    samples[2] = 0.5f;
    ASSERT_TRUE(Audio::AudioUtil::WriteWavFile(path, samples.data(), 100, Format(AudioSampleFormat::Float32, 32, 2)));
    const auto bytes = ReadFile(path);
    std::filesystem::remove(path);
    ASSERT_EQ(bytes.size(), 444u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
    EXPECT_EQ(Word(bytes, 4), 436u);
    EXPECT_EQ(Word(bytes, 24), 48000u);
    EXPECT_EQ(Word(bytes, 28), 192000u);
    EXPECT_EQ(Word(bytes, 40), 400u);
    const auto sample = [&](std::size_t index) {
        return static_cast<std::int16_t>(bytes[44 + 4 * index] | (bytes[45 + 4 * index] << 8));
    };
    EXPECT_EQ(sample(0), 32767) << "full scale must not wrap";
    EXPECT_EQ(sample(1), -32768);
    EXPECT_EQ(sample(2), 16384);
    EXPECT_FALSE(Audio::AudioUtil::WriteWavFile("/nonexistent/folder/x.wav", samples.data(), 1,
                                                Format(AudioSampleFormat::Float32, 32, 2)));
}

}  // namespace
