#pragma once

#include "Source/AudioCapture/IAudioCaptureSink.h"

#include <cmath>
#include <mutex>
#include <numbers>
#include <vector>

namespace corvane::test {

// A capture sink that keeps the format, counts buffers and measures the latest samples.
class CaptureRecorder : public AudioCapture::IAudioCaptureSink {
public:
    void OnAudioInfo(const Audio::AudioInfo& newInfo) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        info = newInfo;
        ++infos;
    }

    void OnAudioData(const Audio::AudioData& data) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++buffers;
        lastFrames = data.frames;
        lastGain = data.gain;
        lastNoiseFloor = data.noiseFloor;
        lastFromInput = data.fromInputDevice;
        const auto* samples = static_cast<const float*>(data.samples);
        // Keep the first channel of the latest half second; the buffer holds as many channels as
        // the last format announced (a mono output gives mono buffers).
        const std::uint32_t width = info.channels == 0 ? 1 : info.channels;
        for (std::uint32_t i = 0; i < data.frames; ++i) {
            recent.push_back(samples[width * i]);
        }
        if (recent.size() > 24000) {
            recent.erase(recent.begin(), recent.end() - 24000);
        }
    }

    void OnAudioDataError(AudioCapture::CaptureError error) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        errors.push_back(error);
    }

    struct Last {
        float gain = 0;
        float noiseFloor = 0;
        bool fromInput = false;
        int infos = 0;
        std::uint32_t frames = 0;
    };
    Last Latest()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return Last{lastGain, lastNoiseFloor, lastFromInput, infos, lastFrames};
    }

    int Buffers()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return buffers;
    }
    std::vector<AudioCapture::CaptureError> Errors()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return errors;
    }
    Audio::AudioInfo Info()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return info;
    }
    void ForgetSamples()
    {
        std::lock_guard<std::mutex> lock(mutex);
        recent.clear();
    }
    std::vector<float> Recent()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return recent;
    }

    static double Rms(const std::vector<float>& samples)
    {
        double sum = 0;
        for (float sample : samples) {
            sum += static_cast<double>(sample) * sample;
        }
        return samples.empty() ? 0.0 : std::sqrt(sum / samples.size());
    }

    // RMS of the component at one frequency (Goertzel), comparable with Rms.
    // RMS of the tone at the frequency, measured per 100 ms block and averaged over the blocks, so a
    // short gap in the played signal (a starved player on a loaded machine breaks the sine's phase)
    // costs only the block it falls in.
    static double ToneRms(const std::vector<float>& samples, double frequency, double rate = 48000)
    {
        const std::size_t block = static_cast<std::size_t>(rate / 10);
        double power = 0;
        std::size_t blocks = 0;
        for (std::size_t start = 0; start + block <= samples.size(); start += block) {
            const double amplitude = BlockToneRms(samples.data() + start, block, frequency, rate);
            power += amplitude * amplitude;
            ++blocks;
        }
        if (blocks == 0) {
            return BlockToneRms(samples.data(), samples.size(), frequency, rate);
        }
        return std::sqrt(power / static_cast<double>(blocks));
    }

    // The Goertzel filter's amplitude at the frequency over one run of samples, as an RMS.
    static double BlockToneRms(const float* samples, std::size_t count, double frequency, double rate)
    {
        const double coefficient = 2.0 * std::cos(2.0 * std::numbers::pi * frequency / rate);
        double previous = 0;
        double older = 0;
        for (std::size_t i = 0; i < count; ++i) {
            const double value = samples[i] + coefficient * previous - older;
            older = previous;
            previous = value;
        }
        const double power = previous * previous + older * older - coefficient * previous * older;
        return count == 0 ? 0.0 : std::sqrt(2.0 * power) / static_cast<double>(count);
    }

    std::mutex mutex;
    Audio::AudioInfo info;
    int infos = 0;
    int buffers = 0;
    std::uint32_t lastFrames = 0;
    float lastGain = 0;
    float lastNoiseFloor = 0;
    bool lastFromInput = false;
    std::vector<float> recent;
    std::vector<AudioCapture::CaptureError> errors;
};

}  // namespace corvane::test
