#pragma once

#include "qirstream/model/Group.h"

#include <cstdint>
#include <memory>

namespace qirstream {

// The options of one streaming session, read by the message serialiser.
struct StreamOptions {
    std::int32_t colorSpace = 0;  // only the low 8 bits reach the message
    std::shared_ptr<Group> group; // the streamed group: its Id and its channels (Lights)
    bool isVornV2 = false;        // selects protocol version 2
};

} // namespace qirstream
