#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "StreamDecoder.h"

namespace bridgesim {

// The last entertainment stream messages the bridge received, decoded.
class FrameLog {
public:
    struct Frame {
        uint64_t index = 0;
        std::string transport;  // "dtls" or "udp"
        std::string peer;
        std::string identity;    // PSK identity of the session (dtls)
        bool accepted = false;   // the sender streams an active area it owns
        int64_t receivedUs = 0;  // CLOCK_MONOTONIC when the datagram was read, in microseconds
        StreamDecoder::Message message;
    };

    FrameLog() = default;
    ~FrameLog();
    FrameLog(const FrameLog&) = delete;
    FrameLog& operator=(const FrameLog&) = delete;

    // Appends one line per frame to the file from now on (see the usage text); false when it
    // cannot be opened.
    bool traceTo(const std::string& path);
    void add(Frame frame);
    void clear();
    size_t count() const;
    std::string toJson(size_t last) const;

private:
    void writeTraceLine(const Frame& frame);

    static constexpr size_t kMaxFrames = 5000;
    mutable std::mutex mMutex;
    std::deque<Frame> frames_;
    uint64_t mNext = 0;
    std::FILE* trace_ = nullptr;
};

}  // namespace bridgesim
