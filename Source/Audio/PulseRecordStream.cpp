#include "Source/Audio/PulseRecordStream.h"

#include <algorithm>
#include <cstring>

namespace Audio {

pa_stream* OpenRecordStream(pa_context* context, const RecordStreamSetup& setup) {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, setup.rate, setup.channels};
    pa_stream* stream = pa_stream_new(context, setup.name, &spec, nullptr);
    if (stream == nullptr) {
        return nullptr;
    }
    if (setup.monitoredInput != PA_INVALID_INDEX) {
        pa_stream_set_monitor_stream(stream, setup.monitoredInput);
    }
    pa_stream_set_state_callback(stream, setup.onState, setup.userdata);
    pa_stream_set_read_callback(stream, setup.onRead, setup.userdata);
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.fragsize = setup.fragmentBytes;
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_record(stream, setup.source.c_str(), &attributes, flags) < 0) {
        CloseStream(stream);
        return nullptr;
    }
    return stream;
}

void CloseStream(pa_stream*& stream) {
    if (stream == nullptr) {
        return;
    }
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_set_read_callback(stream, nullptr, nullptr);
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) {
        pa_stream_disconnect(stream);
    }
    pa_stream_unref(stream);
    stream = nullptr;
}

void StageFrames(const float* samples, std::uint32_t frames, float* staging, std::uint32_t& stagedFrames,
                 std::uint32_t framesPerBuffer, std::uint32_t channels, const std::function<void()>& deliver) {
    while (frames > 0) {
        const std::uint32_t take = std::min(frames, framesPerBuffer - stagedFrames);
        float* into = staging + static_cast<std::size_t>(stagedFrames) * channels;
        if (samples != nullptr) {
            std::memcpy(into, samples, sizeof(float) * take * channels);
            samples += static_cast<std::size_t>(take) * channels;
        } else {
            std::memset(into, 0, sizeof(float) * take * channels);
        }
        stagedFrames += take;
        frames -= take;
        if (stagedFrames == framesPerBuffer) {
            stagedFrames = 0;
            deliver();
        }
    }
}

void StageReadable(pa_stream* stream, float* staging, std::uint32_t& stagedFrames, std::uint32_t framesPerBuffer,
                   std::uint32_t channels, const std::function<void()>& deliver) {
    ReadAll(stream, channels, [&](const float* samples, std::uint32_t frames) {
        StageFrames(samples, frames, staging, stagedFrames, framesPerBuffer, channels, deliver);
    });
}

}  // namespace Audio
