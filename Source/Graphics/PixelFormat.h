#pragma once

namespace Graphics {

// Layout of one 4-byte pixel, read as a little-endian 32-bit word.
enum class PixelFormat : int {
    RGBA = 0,
    BGRA = 1,
    RGB10A2 = 2,  // 10 bits per colour channel; accepted by the analysers, never captured
};

}  // namespace Graphics
