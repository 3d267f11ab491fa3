#pragma once

#include "Source/Audio/AudioTypes.h"

#include <complex>
#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>

namespace Audio {

using FloatBlock = std::unique_ptr<float[]>;
using ComplexBlock = std::unique_ptr<std::complex<float>[]>;

// Sample-level operations shared by the analysers: conversion of a captured buffer of any supported
// sample format into a fixed-size float block, channel split, levels, a radix-2 transform and a WAVE
// writer for debugging. The copies allocate nothing and branch on the format once per call.
class AudioUtil {
public:
    AudioUtil() = default;
    AudioUtil(const AudioUtil&) = delete;
    AudioUtil& operator=(const AudioUtil&) = delete;

    static std::shared_ptr<AudioUtil> Create(std::uint32_t size);

    // size must be a power of two and at least 4.
    void Init(std::uint32_t size);
    std::uint32_t Size() const { return mN; }

    // Copies frames from frameOffset on into block from writePosition on (a stereo or wider frame becomes
    // the mean of its first two samples), optionally Hamming-windowed. Returns the frames copied, or -1.
    template <typename Element>
    int CopyAudioData(const AudioData& data, std::uint32_t frameOffset, std::uint32_t& writePosition,
                      std::unique_ptr<Element[]>& block, const AudioInfo& info, bool window) const;

    // Two-channel copy for the energy analyser: first and second channel into their blocks, with the mean
    // absolute level of each and the summed difference (the plain sum for one channel).
    int CopyChannels(const AudioData& data, std::uint32_t frameOffset, std::uint32_t& writePosition, FloatBlock& first,
                     FloatBlock& second, float& firstLevel, float& secondLevel, float& difference,
                     const AudioInfo& info) const;

    template <typename Element>
    float GetPeakAmplitudeLevelTD(const std::unique_ptr<Element[]>& block, std::uint32_t count,
                                  std::uint32_t first) const;
    void GetAmplitudeRange(const FloatBlock& block, std::uint32_t count, float& maximum, float& minimum) const;

    void FFT(const ComplexBlock& input, std::uint32_t count, ComplexBlock& output);
    static std::uint32_t ReverseBits(std::uint32_t count, std::uint32_t index);

    float GetBinMagnitude(const ComplexBlock& block, std::uint32_t index) const;
    float GetPeakMagnitude(const ComplexBlock& block, std::uint32_t count, std::uint32_t first) const;
    void GetPeakAndRmsMagnitude(const ComplexBlock& block, std::uint32_t count, std::uint32_t first, float& peak,
                                float& rms) const;
    void FindPeakBin(const ComplexBlock& block, std::uint32_t first, std::uint32_t end, std::uint32_t& peakBin,
                     float& peak) const;
    void FindPeakBinAndRms(const ComplexBlock& block, std::uint32_t first, std::uint32_t end, std::uint32_t& peakBin,
                           float& peak, float& rms) const;

    // Writes a 16-bit stereo PCM file, each sample on both channels, clamped to the 16-bit range.
    // Returns false when the file cannot be written.
    static bool WriteWavFile(const std::string& path, const float* samples, std::uint32_t count, const AudioInfo& info);

private:
    template <typename Sample, typename Element>
    std::uint32_t CopyFrames(const AudioData& data, std::uint32_t frameOffset, std::uint32_t writePosition,
                             std::uint32_t frames, Element* block, std::uint32_t channels, bool window) const;
    template <typename Sample>
    std::uint32_t SplitFrames(const AudioData& data, std::uint32_t frameOffset, std::uint32_t writePosition,
                              std::uint32_t frames, float* first, float* second, std::uint32_t channels,
                              float& firstSum, float& secondSum, float& difference) const;
    std::uint32_t FramesToCopy(const AudioData& data, std::uint32_t frameOffset, std::uint32_t writePosition) const;

    std::uint32_t mN = 0;
    std::unique_ptr<std::complex<float>[]> mTwiddles;
    std::unique_ptr<float[]> mHamming;
};

}  // namespace Audio
