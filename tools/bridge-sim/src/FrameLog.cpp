#include "FrameLog.h"

#include "JsonText.h"

namespace bridgesim {

FrameLog::~FrameLog() {
    if (trace_)
        std::fclose(trace_);
}

bool FrameLog::traceTo(const std::string& path) {
    std::lock_guard<std::mutex> lock(mMutex);
    if (trace_)
        std::fclose(trace_);
    trace_ = std::fopen(path.c_str(), "we");
    return trace_ != nullptr;
}

// One line per frame: index, receive time (us), accepted, then id r g b per channel. Flushed per
// line, so a reader sees every frame while the simulator runs.
void FrameLog::writeTraceLine(const Frame& frame) {
    std::fprintf(trace_, "%llu %lld %d", static_cast<unsigned long long>(frame.index),
                 static_cast<long long>(frame.receivedUs), frame.accepted ? 1 : 0);
    for (const auto& c : frame.message.channels) {
        std::fprintf(trace_, " %d %u %u %u", c.id, static_cast<unsigned>(c.red), static_cast<unsigned>(c.green),
                     static_cast<unsigned>(c.blue));
    }
    std::fputc('\n', trace_);
    std::fflush(trace_);
}

void FrameLog::add(Frame frame) {
    std::lock_guard<std::mutex> lock(mMutex);
    frame.index = mNext++;
    if (trace_)
        writeTraceLine(frame);
    frames_.push_back(std::move(frame));
    if (frames_.size() > kMaxFrames)
        frames_.pop_front();
}

void FrameLog::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    frames_.clear();
}

size_t FrameLog::count() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return frames_.size();
}

std::string FrameLog::toJson(size_t last) const {
    rapidjson::StringBuffer buffer;
    JsonWriter w(buffer);
    std::lock_guard<std::mutex> lock(mMutex);
    const size_t skip = last == 0 || last >= frames_.size() ? 0 : frames_.size() - last;
    w.StartArray();
    for (size_t i = skip; i < frames_.size(); ++i) {
        const auto& f = frames_[i];
        const auto& m = f.message;
        w.StartObject();
        w.Key("index");
        w.Uint64(f.index);
        w.Key("transport");
        w.String(f.transport.c_str());
        w.Key("peer");
        w.String(f.peer.c_str());
        w.Key("identity");
        w.String(f.identity.c_str(), static_cast<rapidjson::SizeType>(f.identity.size()));
        w.Key("accepted");
        w.Bool(f.accepted);
        w.Key("received_us");
        w.Int64(f.receivedUs);
        w.Key("valid");
        w.Bool(m.valid);
        if (!m.valid) {
            w.Key("error");
            w.String(m.error.c_str());
        }
        w.Key("size");
        w.Uint64(m.size);
        w.Key("version");
        w.Int(m.major);
        w.Key("minor");
        w.Int(m.minor);
        w.Key("sequence");
        w.Int(m.sequence);
        w.Key("colorspace");
        w.Int(m.colorSpace);
        w.Key("area");
        w.String(m.area.c_str(), static_cast<rapidjson::SizeType>(m.area.size()));
        w.Key("channels");
        w.StartArray();
        for (const auto& c : m.channels) {
            w.StartObject();
            w.Key("id");
            w.Int(c.id);
            if (m.major == 1) {
                w.Key("type");
                w.Int(c.deviceType);
            }
            w.Key("r");
            w.Uint(c.red);
            w.Key("g");
            w.Uint(c.green);
            w.Key("b");
            w.Uint(c.blue);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace bridgesim
