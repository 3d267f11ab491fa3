#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Util {

// What the program reads from a monitor's EDID block: the numbers that identify the model and
// the unit, and the product name.
struct Edid {
    uint32_t vendor = 0;
    uint32_t product = 0;
    uint32_t serial = 0;
    std::string productName;

    // Reads the 128-byte base block; false (and the record left empty) when the bytes are no EDID.
    static bool Parse(const std::vector<uint8_t>& bytes, Edid& edid);
};

}  // namespace Util
