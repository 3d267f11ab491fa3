#pragma once

#include <pulse/pulseaudio.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace Audio {

// What a capture stream of 32-bit float samples is opened with.
struct RecordStreamSetup {
    const char* name = "";
    std::uint32_t rate = 48000;
    std::uint8_t channels = 2;
    std::string source;
    // One application's playback stream to monitor; PA_INVALID_INDEX records the whole source.
    std::uint32_t monitoredInput = PA_INVALID_INDEX;
    std::uint32_t fragmentBytes = 0;
    pa_stream_notify_cb_t onState = nullptr;
    pa_stream_request_cb_t onRead = nullptr;
    void* userdata = nullptr;
};

// Opens a capture stream that asks for low latency and is never moved to another source, since the
// caller follows device changes itself. Called with the connection's loop locked. Answers nullptr
// when the server refuses; pa_context_errno then tells why.
pa_stream* OpenRecordStream(pa_context* context, const RecordStreamSetup& setup);

// Detaches every callback, disconnects and releases the stream, and clears the pointer. Called with
// the connection's loop locked; no callback of the stream runs afterwards.
void CloseStream(pa_stream*& stream);

// Hands every piece a capture stream has ready to `take` (interleaved samples and their frame count;
// null samples for a hole in the stream) and drops it. A template: it runs for every piece captured
// and must not allocate.
template <typename Take>
void ReadAll(pa_stream* stream, std::uint32_t channels, Take&& take) {
    while (pa_stream_readable_size(stream) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream, &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        take(static_cast<const float*>(data), static_cast<std::uint32_t>(bytes / (channels * sizeof(float))));
        pa_stream_drop(stream);
    }
}

// Adds frames to whole buffers of `framesPerBuffer` frames gathered in `staging` (`stagedFrames`
// keeps its fill from call to call) and calls `deliver` for every full buffer. Null samples count as
// silence.
void StageFrames(const float* samples, std::uint32_t frames, float* staging, std::uint32_t& stagedFrames,
                 std::uint32_t framesPerBuffer, std::uint32_t channels, const std::function<void()>& deliver);

// Cuts what a capture stream has ready into whole buffers of `framesPerBuffer` frames, gathered in
// `staging` (`stagedFrames` keeps its fill from call to call), and calls `deliver` for every full
// buffer. A hole in the stream counts as silence.
void StageReadable(pa_stream* stream, float* staging, std::uint32_t& stagedFrames, std::uint32_t framesPerBuffer,
                   std::uint32_t channels, const std::function<void()>& deliver);

}  // namespace Audio
