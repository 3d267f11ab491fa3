#include "Source/Audio/AudioUtil.h"

#include "Source/Audio/AudioLog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>

namespace Audio {
namespace {

template <typename Sample>
float ToFloat(Sample value);

template <>
float ToFloat<float>(float value) {
    return value;
}
template <>
float ToFloat<double>(double value) {
    return static_cast<float>(value);
}
template <>
float ToFloat<std::int8_t>(std::int8_t value) {
    return static_cast<float>(value) * 0.0078125f;
}
template <>
float ToFloat<std::int16_t>(std::int16_t value) {
    return static_cast<float>(value) * (1.0f / 32768.0f);
}
template <>
float ToFloat<std::int32_t>(std::int32_t value) {
    return static_cast<float>(value) * (1.0f / 2147483648.0f);
}

// Mean of the first two samples of a frame: floats average, integers halve their sum toward zero.
template <typename Sample>
float MeanOfTwo(Sample a, Sample b) {
    if constexpr (std::is_floating_point_v<Sample>) {
        return ToFloat<Sample>(static_cast<Sample>((a + b) * 0.5));
    } else {
        const std::int64_t sum = static_cast<std::int64_t>(a) + static_cast<std::int64_t>(b);
        return ToFloat<Sample>(static_cast<Sample>(sum / 2));
    }
}

template <typename Element>
void Store(Element& target, float value) {
    if constexpr (std::is_same_v<Element, float>) {
        target = value;
    } else {
        target = Element(value, 0.0f);
    }
}

template <typename Element>
float Magnitude(const Element& value) {
    if constexpr (std::is_same_v<Element, float>) {
        return std::fabs(value);
    } else {
        return std::hypot(value.real(), value.imag());
    }
}

}  // namespace

std::shared_ptr<AudioUtil> AudioUtil::Create(std::uint32_t size) {
    auto util = std::make_shared<AudioUtil>();
    util->Init(size);
    return util;
}

void AudioUtil::Init(std::uint32_t size) {
    mN = size;
    mTwiddles = std::make_unique<std::complex<float>[]>(size / 2);
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(size);
    mTwiddles[0] = {1.0f, 0.0f};
    if (size / 2 > 1) {
        mTwiddles[1] = {static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))};
    }
    mHamming = std::make_unique<float[]>(size);
    for (std::uint32_t i = 0; i < size; ++i) {
        mHamming[i] = 0.53836f - 0.46164f * std::cos(2.0f * std::numbers::pi_v<float> * static_cast<float>(i) /
                                                     static_cast<float>(size - 1));
    }
}

std::uint32_t AudioUtil::FramesToCopy(const AudioData& data, std::uint32_t frameOffset,
                                      std::uint32_t writePosition) const {
    if (frameOffset >= data.frames || writePosition >= mN) {
        return 0;
    }
    return std::min(data.frames - frameOffset, mN - writePosition);
}

template <typename Sample, typename Element>
std::uint32_t AudioUtil::CopyFrames(const AudioData& data, std::uint32_t frameOffset, std::uint32_t writePosition,
                                    std::uint32_t frames, Element* block, std::uint32_t channels, bool window) const {
    const auto* samples = static_cast<const Sample*>(data.samples) + static_cast<std::size_t>(frameOffset) * channels;
    for (std::uint32_t k = 0; k < frames; ++k) {
        const Sample* frame = samples + static_cast<std::size_t>(k) * channels;
        float value = channels >= 2 ? MeanOfTwo<Sample>(frame[0], frame[1]) : ToFloat<Sample>(frame[0]);
        const std::uint32_t index = writePosition + k;
        if (window) {
            value *= mHamming[index];
        }
        Store(block[index], value);
    }
    return frames;
}

template <typename Element>
int AudioUtil::CopyAudioData(const AudioData& data, std::uint32_t frameOffset, std::uint32_t& writePosition,
                             std::unique_ptr<Element[]>& block, const AudioInfo& info, bool window) const {
    if (data.samples == nullptr) {
        Log("Audio data is null\n");
        return -1;
    }
    const std::uint32_t frames = FramesToCopy(data, frameOffset, writePosition);
    const std::uint32_t channels = std::max<std::uint32_t>(info.channels, 1);
    std::uint32_t copied = 0;
    switch (info.format) {
    case AudioSampleFormat::Float32:
        copied = CopyFrames<float>(data, frameOffset, writePosition, frames, block.get(), channels, window);
        break;
    case AudioSampleFormat::Float64:
        copied = CopyFrames<double>(data, frameOffset, writePosition, frames, block.get(), channels, window);
        break;
    case AudioSampleFormat::Int8:
        copied = CopyFrames<std::int8_t>(data, frameOffset, writePosition, frames, block.get(), channels, window);
        break;
    case AudioSampleFormat::Int16:
        copied = CopyFrames<std::int16_t>(data, frameOffset, writePosition, frames, block.get(), channels, window);
        break;
    case AudioSampleFormat::Int32:
        copied = CopyFrames<std::int32_t>(data, frameOffset, writePosition, frames, block.get(), channels, window);
        break;
    default:
        Log("Unknown audio sample format: %d\n", static_cast<int>(info.format));
        return -1;
    }
    writePosition += copied;
    return static_cast<int>(copied);
}

template int AudioUtil::CopyAudioData<float>(const AudioData&, std::uint32_t, std::uint32_t&, std::unique_ptr<float[]>&,
                                             const AudioInfo&, bool) const;
template int AudioUtil::CopyAudioData<std::complex<float>>(const AudioData&, std::uint32_t, std::uint32_t&,
                                                           std::unique_ptr<std::complex<float>[]>&, const AudioInfo&,
                                                           bool) const;

template <typename Sample>
std::uint32_t AudioUtil::SplitFrames(const AudioData& data, std::uint32_t frameOffset, std::uint32_t writePosition,
                                     std::uint32_t frames, float* first, float* second, std::uint32_t channels,
                                     float& firstSum, float& secondSum, float& difference) const {
    const auto* samples = static_cast<const Sample*>(data.samples) + static_cast<std::size_t>(frameOffset) * channels;
    for (std::uint32_t k = 0; k < frames; ++k) {
        const Sample* frame = samples + static_cast<std::size_t>(k) * channels;
        const float a = ToFloat<Sample>(frame[0]);
        first[writePosition + k] = a;
        firstSum += std::fabs(a);
        if (channels >= 2) {
            const float b = ToFloat<Sample>(frame[1]);
            second[writePosition + k] = b;
            secondSum += std::fabs(b);
            difference += a - b;
        } else {
            difference += a;
        }
    }
    return frames;
}

int AudioUtil::CopyChannels(const AudioData& data, std::uint32_t frameOffset, std::uint32_t& writePosition,
                            FloatBlock& first, FloatBlock& second, float& firstLevel, float& secondLevel,
                            float& difference, const AudioInfo& info) const {
    firstLevel = 0.0f;
    secondLevel = 0.0f;
    difference = 0.0f;
    if (data.samples == nullptr) {
        Log("Audio data is null\n");
        return -1;
    }
    const std::uint32_t frames = FramesToCopy(data, frameOffset, writePosition);
    const std::uint32_t channels = std::max<std::uint32_t>(info.channels, 1);
    std::uint32_t copied = 0;
    float* a = first.get();
    float* b = second.get();
    switch (info.format) {
    case AudioSampleFormat::Float32:
        copied = SplitFrames<float>(data, frameOffset, writePosition, frames, a, b, channels, firstLevel, secondLevel,
                                    difference);
        break;
    case AudioSampleFormat::Float64:
        copied = SplitFrames<double>(data, frameOffset, writePosition, frames, a, b, channels, firstLevel, secondLevel,
                                     difference);
        break;
    case AudioSampleFormat::Int8:
        copied = SplitFrames<std::int8_t>(data, frameOffset, writePosition, frames, a, b, channels, firstLevel,
                                          secondLevel, difference);
        break;
    case AudioSampleFormat::Int16:
        copied = SplitFrames<std::int16_t>(data, frameOffset, writePosition, frames, a, b, channels, firstLevel,
                                           secondLevel, difference);
        break;
    case AudioSampleFormat::Int32:
        copied = SplitFrames<std::int32_t>(data, frameOffset, writePosition, frames, a, b, channels, firstLevel,
                                           secondLevel, difference);
        break;
    default:
        Log("Unknown audio sample format: %d\n", static_cast<int>(info.format));
        return -1;
    }
    writePosition += copied;
    if (copied > 0) {
        firstLevel /= static_cast<float>(copied);
        secondLevel /= static_cast<float>(copied);
    }
    return static_cast<int>(copied);
}

template <typename Element>
float AudioUtil::GetPeakAmplitudeLevelTD(const std::unique_ptr<Element[]>& block, std::uint32_t count,
                                         std::uint32_t first) const {
    if (count == 0 || first > std::numeric_limits<std::uint32_t>::max() - count) {
        return 0.0f;
    }
    float peak = 0.0f;
    for (std::uint32_t i = first; i < first + count; ++i) {
        peak = std::max(peak, Magnitude(block[i]));
    }
    return peak;
}

template float AudioUtil::GetPeakAmplitudeLevelTD<float>(const std::unique_ptr<float[]>&, std::uint32_t,
                                                         std::uint32_t) const;
template float AudioUtil::GetPeakAmplitudeLevelTD<std::complex<float>>(const std::unique_ptr<std::complex<float>[]>&,
                                                                       std::uint32_t, std::uint32_t) const;

void AudioUtil::GetAmplitudeRange(const FloatBlock& block, std::uint32_t count, float& maximum, float& minimum) const {
    maximum = 0.0f;
    minimum = std::numeric_limits<float>::max();
    for (std::uint32_t i = 0; i < count; ++i) {
        const float magnitude = std::fabs(block[i]);
        maximum = std::max(maximum, magnitude);
        minimum = std::min(minimum, magnitude);
    }
}

std::uint32_t AudioUtil::ReverseBits(std::uint32_t count, std::uint32_t index) {
    std::uint32_t bits = 0;
    while ((1u << bits) < count) {
        ++bits;
    }
    std::uint32_t reversed = 0;
    for (std::uint32_t b = 0; b < bits; ++b) {
        reversed = (reversed << 1) | ((index >> b) & 1u);
    }
    return reversed;
}

void AudioUtil::FFT(const ComplexBlock& input, std::uint32_t count, ComplexBlock& output) {
    const auto stages = static_cast<std::uint32_t>(std::log2(static_cast<double>(count)));
    for (std::uint32_t i = 0; i < count; ++i) {
        output[i] = stages == 0 ? input[0] : input[ReverseBits(count, i)];
    }
    if (mN >= 8) {
        const std::complex<double> base(mTwiddles[1].real(), mTwiddles[1].imag());
        for (std::uint32_t i = 2; i < mN / 2; ++i) {
            const std::complex<double> power = std::pow(base, static_cast<double>(i));
            mTwiddles[i] = {static_cast<float>(power.real()), static_cast<float>(power.imag())};
        }
    }
    std::uint32_t span = 1;
    std::uint32_t stride = mN / 2;
    for (std::uint32_t stage = 0; stage < stages; ++stage) {
        for (std::uint32_t j = 0; j < count; ++j) {
            if ((j & span) != 0) {
                continue;
            }
            const std::complex<float> t = mTwiddles[(j * stride) % (span * stride)] * output[j + span];
            const std::complex<float> top = output[j];
            output[j] = top + t;
            output[j + span] = top - t;
        }
        span *= 2;
        stride /= 2;
    }
}

float AudioUtil::GetBinMagnitude(const ComplexBlock& block, std::uint32_t index) const {
    const float scale = static_cast<float>(mN) / 2.0f;
    return std::hypot(block[index].real() / scale, block[index].imag() / scale);
}

float AudioUtil::GetPeakMagnitude(const ComplexBlock& block, std::uint32_t count, std::uint32_t first) const {
    float peak = 0.0f;
    for (std::uint32_t i = first; i < first + count; ++i) {
        peak = std::max(peak, GetBinMagnitude(block, i));
    }
    return peak;
}

void AudioUtil::GetPeakAndRmsMagnitude(const ComplexBlock& block, std::uint32_t count, std::uint32_t first, float& peak,
                                       float& rms) const {
    peak = 0.0f;
    rms = 0.0f;
    if (count == 0) {
        return;
    }
    const float scale = static_cast<float>(mN) / 2.0f;
    double sum = 0.0;
    for (std::uint32_t i = first; i < first + count; ++i) {
        const float re = block[i].real() / scale;
        const float im = block[i].imag() / scale;
        if (std::isinf(re) || std::isinf(im)) {
            sum = std::numeric_limits<double>::infinity();
        } else {
            sum += static_cast<double>(re) * re + static_cast<double>(im) * im;
        }
        peak = std::max(peak, std::hypot(re, im));
    }
    rms = static_cast<float>(std::sqrt(sum / count));
}

void AudioUtil::FindPeakBin(const ComplexBlock& block, std::uint32_t first, std::uint32_t end, std::uint32_t& peakBin,
                            float& peak) const {
    peakBin = 0;
    peak = 0.0f;
    for (std::uint32_t i = first; i < end; ++i) {
        const float magnitude = GetBinMagnitude(block, i);
        if (magnitude > peak) {
            peak = magnitude;
            peakBin = i;
        }
    }
}

void AudioUtil::FindPeakBinAndRms(const ComplexBlock& block, std::uint32_t first, std::uint32_t end,
                                  std::uint32_t& peakBin, float& peak, float& rms) const {
    FindPeakBin(block, first, end, peakBin, peak);
    rms = 0.0f;
    if (end <= first) {
        return;
    }
    double sum = 0.0;
    for (std::uint32_t i = first; i < end; ++i) {
        const double magnitude = GetBinMagnitude(block, i);
        sum += magnitude * magnitude;
    }
    rms = static_cast<float>(std::sqrt(sum / (end - first)));
}

namespace {

void PutLittleEndian(std::FILE* file, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        std::fputc(static_cast<int>((value >> (8 * i)) & 0xFFu), file);
    }
}

}  // namespace

bool AudioUtil::WriteWavFile(const std::string& path, const float* samples, std::uint32_t count,
                             const AudioInfo& info) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    std::fwrite("RIFF----WAVEfmt ", 1, 16, file);
    PutLittleEndian(file, 16, 4);
    PutLittleEndian(file, 1, 2);
    PutLittleEndian(file, 2, 2);
    PutLittleEndian(file, info.sampleRate, 4);
    PutLittleEndian(file, info.sampleRate * 4, 4);
    PutLittleEndian(file, 4, 2);
    PutLittleEndian(file, 16, 2);
    std::fwrite("data----", 1, 8, file);
    for (std::uint32_t i = 0; i < count; ++i) {
        // Full scale (+1.0) would wrap to the most negative value without the clamp.
        const float scaled = std::clamp(samples[i] * 32768.0f, -32768.0f, 32767.0f);
        const auto value = static_cast<std::int16_t>(scaled);
        PutLittleEndian(file, static_cast<std::uint16_t>(value), 2);
        PutLittleEndian(file, static_cast<std::uint16_t>(value), 2);
    }
    const long length = std::ftell(file);
    bool written = length >= 44;
    if (written) {
        std::fseek(file, 4, SEEK_SET);
        PutLittleEndian(file, static_cast<std::uint32_t>(length - 8), 4);
        std::fseek(file, 40, SEEK_SET);
        PutLittleEndian(file, static_cast<std::uint32_t>(length - 44), 4);
    }
    written = std::ferror(file) == 0 && written;
    return std::fclose(file) == 0 && written;
}

}  // namespace Audio
