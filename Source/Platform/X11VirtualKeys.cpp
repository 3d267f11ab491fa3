#include "Source/Platform/X11VirtualKeys.h"

#include <unordered_map>

namespace Util {
namespace {

constexpr uint64_t kShiftFlag = 0x20000;
constexpr uint64_t kControlFlag = 0x40000;
constexpr uint64_t kOptionFlag = 0x80000;
constexpr uint64_t kCommandFlag = 0x100000;

const std::unordered_map<uint32_t, uint32_t>& KeysymTable() {
    static const std::unordered_map<uint32_t, uint32_t> table = [] {
        std::unordered_map<uint32_t, uint32_t> keys;
        // Letters, digits and punctuation (Latin-1 keysyms equal their characters).
        const std::pair<char, uint32_t> characters[] = {
            {'a', 0},   {'s', 1},  {'d', 2},  {'f', 3},  {'h', 4},  {'g', 5},   {'z', 6},  {'x', 7},
            {'c', 8},   {'v', 9},  {'b', 11}, {'q', 12}, {'w', 13}, {'e', 14},  {'r', 15}, {'y', 16},
            {'t', 17},  {'1', 18}, {'2', 19}, {'3', 20}, {'4', 21}, {'6', 22},  {'5', 23}, {'=', 24},
            {'9', 25},  {'7', 26}, {'-', 27}, {'8', 28}, {'0', 29}, {']', 30},  {'o', 31}, {'u', 32},
            {'[', 33},  {'i', 34}, {'p', 35}, {'l', 37}, {'j', 38}, {'\'', 39}, {'k', 40}, {';', 41},
            {'\\', 42}, {',', 43}, {'/', 44}, {'n', 45}, {'m', 46}, {'.', 47},  {'`', 50}};
        for (const auto& [character, code] : characters) {
            keys[static_cast<unsigned char>(character)] = code;
            if (character >= 'a' && character <= 'z') {
                keys[static_cast<unsigned char>(character - 'a' + 'A')] = code;
            }
        }
        const std::pair<uint32_t, uint32_t> named[] = {
            {0xff0d, 36},  // Return
            {0xff09, 48},  // Tab
            {0x0020, 49},  // space
            {0xff08, 51},  // BackSpace
            {0xff1b, 53},  // Escape
            {0xff63, 114},
            {0xff6a, 114},  // Insert, Help
            {0xff50, 115},
            {0xff55, 116},
            {0xffff, 117},
            {0xff57, 119},
            {0xff56, 121},  // Home, Prior, Delete, End, Next
            {0xff51, 123},
            {0xff53, 124},
            {0xff54, 125},
            {0xff52, 126},  // arrows
            {0xffae, 65},
            {0xff9f, 65},  // KP_Decimal, KP_Delete
            {0xffaa, 67},
            {0xffab, 69},
            {0xff7f, 71},
            {0xffaf, 75},
            {0xff8d, 76},
            {0xffad, 78},
            {0xffbd, 81},
            {0xffb0, 82},
            {0xffb1, 83},
            {0xffb2, 84},
            {0xffb3, 85},
            {0xffb4, 86},
            {0xffb5, 87},
            {0xffb6, 88},
            {0xffb7, 89},
            {0xffb8, 91},
            {0xffb9, 92},
            // The keypad without Num Lock.
            {0xff9e, 82},
            {0xff9c, 83},
            {0xff99, 84},
            {0xff9b, 85},
            {0xff96, 86},
            {0xff9d, 87},
            {0xff98, 88},
            {0xff95, 89},
            {0xff97, 91},
            {0xff9a, 92},
            {0x1008ff13, 72},
            {0x1008ff11, 73},
            {0x1008ff12, 74},  // volume up, down, mute
        };
        for (const auto& [keysym, code] : named) {
            keys[keysym] = code;
        }
        // F1..F20
        const uint32_t functionKeys[] = {122, 120, 99,  118, 96,  97,  98, 100, 101, 109,
                                         103, 111, 105, 107, 113, 106, 64, 79,  80,  90};
        for (uint32_t i = 0; i < 20; ++i) {
            keys[0xffbe + i] = functionKeys[i];
        }
        return keys;
    }();
    return table;
}

}  // namespace

std::optional<uint32_t> VirtualKeyFromKeysym(uint32_t keysym) {
    const auto& table = KeysymTable();
    const auto found = table.find(keysym);
    if (found == table.end()) {
        return std::nullopt;
    }
    return found->second;
}

uint64_t ModifierFlagFromKeysym(uint32_t keysym) {
    switch (keysym) {
    case 0xffe1:  // Shift_L
    case 0xffe2:  // Shift_R
        return kShiftFlag;
    case 0xffe3:  // Control_L
    case 0xffe4:  // Control_R
        return kControlFlag;
    case 0xffe7:  // Meta_L
    case 0xffe8:  // Meta_R
    case 0xffeb:  // Super_L
    case 0xffec:  // Super_R
        return kCommandFlag;
    case 0xffe9:  // Alt_L
    case 0xffea:  // Alt_R
    case 0xfe03:  // ISO_Level3_Shift (AltGr)
        return kOptionFlag;
    default:
        return 0;
    }
}

int32_t PlatformKeyCodeToSpecialKey(uint32_t virtualKeyCode) {
    switch (virtualKeyCode) {
    case 120:
        return 0;
    case 118:
        return 1;
    case 53:
        return 2;
    default:
        return -1;
    }
}

}  // namespace Util
