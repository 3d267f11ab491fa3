#pragma once

#include <cstdint>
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
    std::string identity;  // PSK identity of the session (dtls)
    bool accepted = false;  // the sender streams an active area it owns
    StreamDecoder::Message message;
  };

  void add(Frame frame);
  void clear();
  size_t count() const;
  std::string toJson(size_t last) const;

 private:
  static constexpr size_t kMaxFrames = 5000;
  mutable std::mutex mutex_;
  std::deque<Frame> frames_;
  uint64_t next_ = 0;
};

}  // namespace bridgesim
