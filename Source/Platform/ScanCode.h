#pragma once

#include <array>
#include <cstdint>

namespace Util {

// One key of a shortcut: the virtual key code plus 1 (0 = the slot holds no key).
struct ScanCode {
    uint32_t code = 0;
    bool isModifier = false;

    bool operator==(const ScanCode&) const = default;
};

// A shortcut or the keys held down: exactly three slots.
using KeySet = std::array<ScanCode, 3>;

}  // namespace Util
