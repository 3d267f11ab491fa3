#pragma once

#include <cstdint>
#include <optional>

namespace Util {

// Stored shortcuts keep the virtual key codes of the key-name table; X11 keysyms are mapped onto
// them by the key's position on a US keyboard.
std::optional<uint32_t> VirtualKeyFromKeysym(uint32_t keysym);

// The modifier flag a keysym changes (both hands alike), or 0: Shift 0x20000, Control 0x40000,
// Command (Super, Meta) 0x100000, Option (Alt, AltGr) 0x80000.
uint64_t ModifierFlagFromKeysym(uint32_t keysym);

// Fixed-meaning keys: F2 (120) 0, F4 (118) 1, Escape (53) 2, any other -1.
int32_t PlatformKeyCodeToSpecialKey(uint32_t virtualKeyCode);

}  // namespace Util
