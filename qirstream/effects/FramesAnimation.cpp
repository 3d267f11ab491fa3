#include "qirstream/effects/FramesAnimation.h"

#include "qirstream/model/QirMath.h"

#include <cmath>

namespace qirstream {

namespace {

const char* const Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int digit_of(char c)
{
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    return 0;
}

} // namespace

const char* const FramesAnimation::FpsKey = "Fps";
const char* const FramesAnimation::FramesKey = "Frames";

FramesAnimation::FramesAnimation(double fps)
    : RepeatableAnimation(0.0)
    , Frames(std::make_shared<FrameList>())
{
    SetFps(fps);
}

FramesAnimation::FramesAnimation(uint32_t frameCount, double fps)
    : FramesAnimation(fps)
{
    Frames->reserve(frameCount);
}

void FramesAnimation::Serialize(JSONNode* node) const
{
    RepeatableAnimation::Serialize(node);
    SerializeValue(node, FpsKey, GetFps());
    if (CompressionEnabled) {
        SerializeValue(node, FramesKey, PackFrames());
        return;
    }
    JSONNode array = JSONNode::make_array(FramesKey);
    for (uint16_t frame : *Frames) {
        array.push_back(JSONNode::make_number({}, frame / 65535.0));
    }
    node->push_back(std::move(array));
}

void FramesAnimation::Deserialize(const JSONNode* node)
{
    RepeatableAnimation::Deserialize(node);
    if (const JSONNode* fps = node ? node->find(FpsKey) : nullptr) {
        SetFps(fps->as_float());
    }
    const JSONNode* frames = node ? node->find(FramesKey) : nullptr;
    if (!frames) {
        return;
    }
    Frames->clear();
    if (frames->is_array()) {
        Frames->reserve(frames->size());
        for (const JSONNode& element : *frames) {
            AddFrame(element.as_float());
        }
    } else if (frames->type() == support::JSONType::String) {
        UnpackFrames(frames->as_string());
    }
}

std::string FramesAnimation::GetTypeName() const
{
    return "qirstream.FramesAnimation";
}

void FramesAnimation::UpdateValue(double& value, double position)
{
    const std::size_t count = Frames->size();
    if (count == 0) {
        return;
    }
    const double f = position * framesPerMillisecond_;
    const double whole = std::floor(f);
    // Positions before the start (or not a number) show the last frame, as
    // an unsigned index past every frame would.
    if (whole >= 0.0 && whole < static_cast<double>(count - 1)) {
        const auto i = static_cast<std::size_t>(whole);
        const double fraction = (f - whole) * millisecondsPerFrame_;
        value = QirMath::linear(fraction, (*Frames)[i] / 65535.0, (*Frames)[i + 1] / 65535.0, millisecondsPerFrame_);
        return;
    }
    value = Frames->back() / 65535.0;
}

double FramesAnimation::GetLength() const
{
    return static_cast<double>(Frames->size()) * millisecondsPerFrame_;
}

AnimationPtr FramesAnimation::Clone() const
{
    return std::make_shared<FramesAnimation>(*this);
}

void FramesAnimation::SetFps(double fps)
{
    if (!(fps > 0.0) || !std::isfinite(fps)) {
        return;
    }
    framesPerMillisecond_ = fps / 1000.0;
    millisecondsPerFrame_ = 1000.0 / fps;
}

double FramesAnimation::GetFps() const
{
    return 1000.0 * framesPerMillisecond_;
}

void FramesAnimation::AddFrame(double value)
{
    const double scaled = value * 65535.0;
    int32_t whole = 0;
    if (scaled > -2147483649.0 && scaled < 2147483648.0) {
        whole = static_cast<int32_t>(scaled);
    }
    Frames->push_back(static_cast<uint16_t>(static_cast<uint32_t>(whole) & 0xFFFFu));
}

void FramesAnimation::SetFrames(const FrameListPtr& frames)
{
    Frames = frames ? frames : std::make_shared<FrameList>();
}

std::string FramesAnimation::PackFrames() const
{
    std::string text;
    text.reserve(Frames->size() * 2);
    for (uint16_t frame : *Frames) {
        const double v = frame / 65535.0;
        const long n = std::lround(static_cast<float>(v * 4095.0));
        text.push_back(Alphabet[(n >> 6) & 63]);
        text.push_back(Alphabet[n & 63]);
    }
    return text;
}

void FramesAnimation::UnpackFrames(const std::string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int n = (digit_of(text[i]) << 6) | digit_of(text[i + 1]);
        AddFrame(n / 4095.0);
    }
}

} // namespace qirstream
