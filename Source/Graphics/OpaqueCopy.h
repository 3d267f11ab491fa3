#pragma once

#include <cstdint>

namespace Graphics {

// Copies width x height 4-byte pixels, rows `sourceStride` bytes apart, into tightly packed rows at
// `target`, with every fourth byte 0xFF. A captured picture is opaque, but a frame in a padding
// format (BGRx, RGBx) carries any value there: shown as alpha it would make the picture vanish.
void CopyOpaque(const std::uint8_t* source, std::uint32_t sourceStride, int width, int height, std::uint8_t* target);

}  // namespace Graphics
