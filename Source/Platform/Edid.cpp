#include "Source/Platform/Edid.h"

#include <algorithm>
#include <array>

namespace Util {
namespace {

constexpr std::size_t baseBlockSize = 128;
constexpr std::array<uint8_t, 8> header{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
constexpr std::array<std::size_t, 4> descriptorOffsets{54, 72, 90, 108};
constexpr uint8_t productNameTag = 0xFC;

}  // namespace

bool Edid::Parse(const std::vector<uint8_t>& bytes, Edid& edid) {
    edid = Edid{};
    if (bytes.size() < baseBlockSize || !std::equal(header.begin(), header.end(), bytes.begin())) {
        return false;
    }
    // Manufacturer id big-endian, product code and serial number little-endian.
    edid.vendor = static_cast<uint32_t>(bytes[8]) << 8 | bytes[9];
    edid.product = static_cast<uint32_t>(bytes[11]) << 8 | bytes[10];
    edid.serial = static_cast<uint32_t>(bytes[15]) << 24 | static_cast<uint32_t>(bytes[14]) << 16 |
                  static_cast<uint32_t>(bytes[13]) << 8 | bytes[12];
    for (const std::size_t offset : descriptorOffsets) {
        const bool display = bytes[offset] == 0 && bytes[offset + 1] == 0 && bytes[offset + 2] == 0;
        if (!display || bytes[offset + 3] != productNameTag) {
            continue;
        }
        std::string name;
        for (std::size_t index = offset + 5; index < offset + 18 && bytes[index] != 0x0A; ++index) {
            const char character = static_cast<char>(bytes[index]);
            name.push_back(character >= 0x20 && character < 0x7F ? character : '?');
        }
        while (!name.empty() && name.back() == ' ') {
            name.pop_back();
        }
        edid.productName = name;
        break;
    }
    return true;
}

}  // namespace Util
