#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace bridgesim {

// Reads one entertainment stream message (protocol version 1 or 2).
class StreamDecoder {
public:
    struct ChannelColour {
        int id = 0;          // version 1: light id (segments of device type 1 count from 100)
        int deviceType = 0;  // version 1 only
        uint16_t red = 0;
        uint16_t green = 0;
        uint16_t blue = 0;
    };

    struct Message {
        bool valid = false;
        std::string error;
        int major = 0;
        int minor = 0;
        int sequence = 0;
        int colorSpace = 0;
        std::string area;  // version 2: the entertainment configuration id
        std::vector<ChannelColour> channels;
        size_t size = 0;
    };

    // `knownAreas` are the configuration ids the bridge has; a version 2 message names one of them
    // (or, failing that, is read with a 36-character id).
    static Message decode(const std::string& bytes, const std::vector<std::string>& knownAreas);
};

}  // namespace bridgesim
