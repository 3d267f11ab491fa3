#pragma once

#include "qirstream/transport/StreamOptions.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace qirstream {

// Builds one entertainment-stream message: a 16-byte header ("QirStream", version,
// sequence, colour space), for version 2 the group id, then one record per channel
// with 16-bit big-endian red, green and blue.
class ProtocolSerializer {
public:
    explicit ProtocolSerializer(std::shared_ptr<StreamOptions> options);
    virtual ~ProtocolSerializer() = default;

    std::vector<std::uint8_t> Serialize(std::uint8_t sequenceNumber) const;
    // The same message written over `message`, whose capacity is kept: a caller that
    // reuses one buffer allocates nothing once it has grown to the message size.
    void SerializeInto(std::vector<std::uint8_t>& message, std::uint8_t sequenceNumber) const;

    // The channel number of a light id: its leading decimal digits (after blanks and
    // one '+'), kept to the low 16 bits. Empty when the id does not start with a
    // decimal number or the number does not fit an unsigned long; such a light is
    // left out of the message. A version 2 record then keeps only the low 8 bits of
    // the channel number: channel 300 is sent as channel 44.
    static std::optional<std::uint16_t> ParseChannel(const std::string& id);
    // A colour component in 0..1 as 16 bits: 1.0 gives 0xFFFF, 0.5 gives 0x7FFF; not a number gives 0.
    static std::uint16_t ToComponent(double value);

private:
    std::shared_ptr<StreamOptions> options_;
};

} // namespace qirstream
