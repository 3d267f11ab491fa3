#include "StreamDecoder.h"

namespace bridgesim {

namespace {

constexpr size_t kHeaderSize = 16;
constexpr size_t kUuidSize = 36;

uint16_t word(const std::string& bytes, size_t at) {
    return static_cast<uint16_t>((static_cast<unsigned char>(bytes[at]) << 8) |
                                 static_cast<unsigned char>(bytes[at + 1]));
}

StreamDecoder::Message failure(StreamDecoder::Message message, const std::string& error) {
    message.valid = false;
    message.error = error;
    message.channels.clear();
    return message;
}

}  // namespace

StreamDecoder::Message StreamDecoder::decode(const std::string& bytes, const std::vector<std::string>& knownAreas) {
    Message m;
    m.size = bytes.size();
    if (bytes.size() < kHeaderSize || bytes.compare(0, 9, "QirStream") != 0)
        return failure(m, "no QirStream header");
    m.major = static_cast<unsigned char>(bytes[9]);
    m.minor = static_cast<unsigned char>(bytes[10]);
    m.sequence = static_cast<unsigned char>(bytes[11]);
    m.colorSpace = static_cast<unsigned char>(bytes[14]);
    size_t at = kHeaderSize;
    if (m.major == 1) {
        if ((bytes.size() - at) % 9 != 0)
            return failure(m, "version 1 records are not 9 bytes each");
        for (; at < bytes.size(); at += 9) {
            ChannelColour c;
            c.deviceType = static_cast<unsigned char>(bytes[at]);
            c.id = word(bytes, at + 1) + (c.deviceType == 1 ? 100 : 0);
            c.red = word(bytes, at + 3);
            c.green = word(bytes, at + 5);
            c.blue = word(bytes, at + 7);
            m.channels.push_back(c);
        }
    } else if (m.major == 2) {
        size_t idSize = kUuidSize;
        for (const auto& area : knownAreas) {
            if (bytes.compare(at, area.size(), area) == 0 && (bytes.size() - at - area.size()) % 7 == 0)
                idSize = area.size();
        }
        if (bytes.size() < at + idSize)
            return failure(m, "version 2 message without a configuration id");
        m.area = bytes.substr(at, idSize);
        at += idSize;
        if ((bytes.size() - at) % 7 != 0)
            return failure(m, "version 2 records are not 7 bytes each");
        for (; at < bytes.size(); at += 7) {
            ChannelColour c;
            c.id = static_cast<unsigned char>(bytes[at]);
            c.red = word(bytes, at + 1);
            c.green = word(bytes, at + 3);
            c.blue = word(bytes, at + 5);
            m.channels.push_back(c);
        }
    } else {
        return failure(m, "unknown protocol version " + std::to_string(m.major));
    }
    m.valid = true;
    return m;
}

}  // namespace bridgesim
