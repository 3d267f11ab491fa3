#include "Source/Audio/BiQuadFilter.h"
#include "Source/Audio/ResonFilter.h"
#include "Source/Audio/VocalRemover.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace {

using Audio::BiQuadFilter;

// Magnitude of the section's response at a frequency, from its coefficients.
double Response(const BiQuadFilter& filter, double frequency, double rate)
{
    const std::complex<double> z = std::polar(1.0, -2.0 * std::numbers::pi * frequency / rate);
    const auto numerator = static_cast<double>(filter.B0()) + static_cast<double>(filter.B1()) * z +
                           static_cast<double>(filter.B2()) * z * z;
    const auto denominator = 1.0 + static_cast<double>(filter.A1()) * z + static_cast<double>(filter.A2()) * z * z;
    return std::abs(numerator / denominator);
}

std::unique_ptr<float[]> Sine(float frequency, float rate, unsigned count, float amplitude = 1.0f)
{
    auto block = std::make_unique<float[]>(count);
    for (unsigned i = 0; i < count; ++i) {
        block[i] = amplitude * std::sin(2.0f * std::numbers::pi_v<float> * frequency * static_cast<float>(i) / rate);
    }
    return block;
}

float Peak(const std::unique_ptr<float[]>& block, unsigned from, unsigned to)
{
    float peak = 0;
    for (unsigned i = from; i < to; ++i) {
        peak = std::max(peak, std::fabs(block[i]));
    }
    return peak;
}

TEST(AudioFilters, NewBiquadPassesTheSignalAndNotANumberCountsAsZero)
{
    BiQuadFilter filter(BiQuadFilter::Type::HighPass);
    auto block = Sine(440.0f, 48000.0f, 64);
    const float before = block[5];
    block[6] = std::nanf("");
    filter.Process(block, 64);
    EXPECT_FLOAT_EQ(block[5], before);
    EXPECT_EQ(block[6], 0.0f);
}

TEST(AudioFilters, LowPassHasUnitGainAtDc)
{
    BiQuadFilter filter(BiQuadFilter::Type::LowPass);
    filter.SetParameters(48000, 120.0f, 0.70710677f, 0.0f);
    EXPECT_NEAR(filter.B0() + filter.B1() + filter.B2(), 1.0f + filter.A1() + filter.A2(), 1e-7);
    EXPECT_NEAR(Response(filter, 0.0, 48000.0), 1.0, 1e-4);
    EXPECT_NEAR(Response(filter, 120.0, 48000.0), std::sqrt(0.5), 1e-3);
}

TEST(AudioFilters, BandPassHasUnitGainAtItsCentreAndNoneAtDc)
{
    BiQuadFilter filter(BiQuadFilter::Type::BandPass);
    filter.SetParameters(48000, 1000.0f, 2.0f, 0.0f);
    EXPECT_NEAR(Response(filter, 1000.0, 48000.0), 1.0, 1e-4);
    EXPECT_NEAR(Response(filter, 0.0, 48000.0), 0.0, 1e-6);
}

TEST(AudioFilters, PeakSectionsMirrorAroundZeroDecibels)
{
    BiQuadFilter flat(BiQuadFilter::Type::Peak);
    flat.SetParameters(48000, 1000.0f, 1.0f, 0.0f);
    EXPECT_NEAR(Response(flat, 300.0, 48000.0), 1.0, 1e-5);
    EXPECT_NEAR(Response(flat, 1000.0, 48000.0), 1.0, 1e-5);

    BiQuadFilter boost(BiQuadFilter::Type::Peak);
    BiQuadFilter cut(BiQuadFilter::Type::Peak);
    boost.SetParameters(48000, 1000.0f, 1.0f, 6.0f);
    cut.SetParameters(48000, 1000.0f, 1.0f, -6.0f);
    for (double frequency : {200.0, 1000.0, 3000.0}) {
        const double up = 20.0 * std::log10(Response(boost, frequency, 48000.0));
        const double down = 20.0 * std::log10(Response(cut, frequency, 48000.0));
        EXPECT_NEAR(up, -down, 1e-3) << frequency;
    }
    EXPECT_NEAR(20.0 * std::log10(Response(boost, 1000.0, 48000.0)), 6.0, 1e-3);
}

TEST(AudioFilters, NotchRemovesItsFrequency)
{
    BiQuadFilter filter(BiQuadFilter::Type::Notch);
    filter.SetParameters(48000, 1000.0f, 2.0f, 0.0f);
    EXPECT_NEAR(Response(filter, 1000.0, 48000.0), 0.0, 1e-3);
    EXPECT_NEAR(Response(filter, 0.0, 48000.0), 1.0, 1e-4);
}

TEST(AudioFilters, UnknownKindKeepsItsCoefficients)
{
    BiQuadFilter filter(static_cast<BiQuadFilter::Type>(9));
    filter.SetParameters(48000, 1000.0f, 2.0f, 0.0f);
    EXPECT_EQ(filter.B0(), 1.0f);
    EXPECT_EQ(filter.A1(), 0.0f);
}

TEST(AudioFilters, ResonatorRadiusAndSelectivity)
{
    Audio::ResonFilter filter;
    filter.SetParameters(48000, 100.0f, 1.0f, 1.0f);
    EXPECT_NEAR(filter.Radius(), 0.98700f, 1e-5);

    Audio::ResonFilter band;
    band.SetParameters(48000, 1000.0f, 6.0f, 1.0f);
    const unsigned count = 9600;
    auto inBand = Sine(1000.0f, 48000.0f, count);
    auto outOfBand = Sine(4000.0f, 48000.0f, count);
    band.Process(inBand, count);
    Audio::ResonFilter other;
    other.SetParameters(48000, 1000.0f, 6.0f, 1.0f);
    other.Process(outOfBand, count);
    EXPECT_GT(Peak(inBand, count / 2, count), 4.0f * Peak(outOfBand, count / 2, count));
}

TEST(AudioFilters, VocalRemoverKeepsOnlyTheOuterBandsOfIdenticalChannels)
{
    const unsigned count = 1024;
    Audio::VocalRemover remover;
    remover.Setup(48000, 120.0f, 9000.0f);
    // A continuous sine in consecutive blocks, so that no block edge makes a click.
    const unsigned rounds = 8;
    auto whole = Sine(1000.0f, 48000.0f, count * rounds);
    auto voice = std::make_unique<float[]>(count);
    auto copy = std::make_unique<float[]>(count);
    auto output = std::make_unique<float[]>(count);
    for (unsigned round = 0; round < rounds; ++round) {
        std::copy_n(whole.get() + round * count, count, voice.get());
        std::copy_n(whole.get() + round * count, count, copy.get());
        remover.Process(voice, copy, output, count);
    }
    // A 1 kHz centre signal lies between the corners: almost nothing is left.
    EXPECT_LT(Peak(output, 0, count), 0.05f);

    auto bassWhole = Sine(50.0f, 48000.0f, count * rounds);
    Audio::VocalRemover bassRemover;
    bassRemover.Setup(48000, 120.0f, 9000.0f);
    for (unsigned round = 0; round < rounds; ++round) {
        std::copy_n(bassWhole.get() + round * count, count, voice.get());
        std::copy_n(bassWhole.get() + round * count, count, copy.get());
        bassRemover.Process(voice, copy, output, count);
    }
    EXPECT_GT(Peak(output, 0, count), 0.8f);
}

TEST(AudioFilters, VocalRemoverPassesTheChannelDifference)
{
    const unsigned count = 512;
    Audio::VocalRemover remover;
    remover.Setup(48000, 120.0f, 9000.0f);
    auto left = Sine(1000.0f, 48000.0f, count);
    auto right = std::make_unique<float[]>(count);
    auto output = std::make_unique<float[]>(count);
    remover.Process(left, right, output, count);
    for (unsigned i = 0; i < count; ++i) {
        ASSERT_FLOAT_EQ(output[i], left[i]);
    }
}

}  // namespace
