#include "Source/Graphics/OpaqueCopy.h"

#include <cstddef>
#include <cstring>

namespace Graphics {

void CopyOpaque(const std::uint8_t* source, std::uint32_t sourceStride, int width, int height, std::uint8_t* target) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    for (int y = 0; y < height; ++y) {
        std::uint8_t* row = target + rowBytes * static_cast<std::size_t>(y);
        std::memcpy(row, source + static_cast<std::size_t>(sourceStride) * static_cast<std::size_t>(y), rowBytes);
        for (std::size_t alpha = 3; alpha < rowBytes; alpha += 4) {
            row[alpha] = 0xFF;
        }
    }
}

}  // namespace Graphics
