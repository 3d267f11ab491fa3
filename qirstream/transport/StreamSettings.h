#pragma once

#include <cstdint>

namespace qirstream {

extern const char* const UpdateFrequencySetting;     // "UpdateFrequency"
extern const char* const StreamingColorSpaceSetting; // "StreamingColorSpace"
extern const char* const StreamingPortSetting;       // "StreamingPort"

// The values that shape the entertainment stream.
class StreamSettings {
public:
    StreamSettings();

    // Frames per second of the stream's render loop.
    std::int32_t GetUpdateFrequency() const { return updateFrequency_; }
    void SetUpdateFrequency(std::int32_t value) { updateFrequency_ = value; }
    // Colour-space code; its low 8 bits are written into every message.
    std::int32_t GetStreamingColorSpace() const { return streamingColorSpace_; }
    void SetStreamingColorSpace(std::int32_t value) { streamingColorSpace_ = value; }
    // UDP port of the bridge's streaming endpoint.
    std::int32_t GetStreamingPort() const { return streamingPort_; }
    void SetStreamingPort(std::int32_t value) { streamingPort_ = value; }

private:
    std::int32_t updateFrequency_ = 0;
    std::int32_t streamingColorSpace_ = 0;
    std::int32_t streamingPort_ = 0;
};

} // namespace qirstream
