#pragma once

#include <cstdint>

namespace Audio {

// Sample encodings of a captured stream.
enum class AudioSampleFormat : std::int32_t {
    Unknown = -1,
    Float32 = 0,
    Float64 = 1,
    Int8 = 2,
    Int16 = 3,
    Int32 = 4,
};

// The captured stream's format.
struct AudioInfo {
    std::uint32_t bitsPerSample = 0;
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    AudioSampleFormat format = AudioSampleFormat::Unknown;
    double bufferDurationMs = 0.0;
};

// One captured buffer of interleaved samples; `samples` is valid only during the call that hands it over.
struct AudioData {
    const void* samples = nullptr;
    std::uint32_t frames = 0;
    float noiseFloor = 0.003f;
    bool fromInputDevice = false;
    float gain = 1.0f;
};

}  // namespace Audio
