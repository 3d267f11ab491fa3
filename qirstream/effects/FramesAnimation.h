#pragma once

#include "qirstream/effects/RepeatableAnimation.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace qirstream {

using FrameList = std::vector<uint16_t>;
using FrameListPtr = std::shared_ptr<FrameList>;

// Plays recorded values (0..1 stored as 0..65535) at a fixed frame rate,
// interpolating between neighbouring frames. In JSON the frames are a packed
// text (two characters of the Base64 alphabet per frame, 12 bits) or, with
// compression off, an array of numbers.
class FramesAnimation : public RepeatableAnimation {
public:
    static const char* const FpsKey;    // "Fps"
    static const char* const FramesKey; // "Frames"

    explicit FramesAnimation(double fps = 24.0);
    FramesAnimation(uint32_t frameCount, double fps);
    ~FramesAnimation() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    void UpdateValue(double& value, double position) override;
    double GetLength() const override;
    // The copy shares the frame list.
    AnimationPtr Clone() const override;

    // A rate that is not positive and finite is ignored.
    void SetFps(double fps);
    double GetFps() const;
    // Stores value * 65535 truncated, low 16 bits (not clamped).
    void AddFrame(double value);
    const FrameListPtr& GetFrames() const { return Frames; }
    void SetFrames(const FrameListPtr& frames);
    bool GetCompressionEnabled() const { return CompressionEnabled; }
    void SetCompressionEnabled(bool enabled) { CompressionEnabled = enabled; }

    std::string PackFrames() const;
    void UnpackFrames(const std::string& text);

private:
    FrameListPtr Frames;
    bool CompressionEnabled = true;
    double framesPerMillisecond_ = 0.024;
    double millisecondsPerFrame_ = 1000.0 / 24.0;
};

} // namespace qirstream
