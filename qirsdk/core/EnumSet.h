#pragma once

#include <cstdint>

namespace qirsdk {

// A set of flag enumerators kept as the bitwise OR of their values in one 32-bit int. Values
// outside the enumeration's flags are carried along but select nothing.
template <typename E>
class EnumSet {
public:
    constexpr EnumSet() = default;
    constexpr EnumSet(E value) : bits(static_cast<std::int32_t>(value)) {}

    static constexpr EnumSet from_bits(std::int32_t bits) {
        EnumSet set;
        set.bits = bits;
        return set;
    }

    constexpr bool contains(E value) const { return (bits & static_cast<std::int32_t>(value)) != 0; }
    constexpr bool operator&(E value) const { return contains(value); }

    // A copy holding one more value.
    constexpr EnumSet operator|(E value) const { return from_bits(bits | static_cast<std::int32_t>(value)); }
    constexpr EnumSet& add(E value) {
        bits |= static_cast<std::int32_t>(value);
        return *this;
    }

    constexpr std::int32_t get_bits() const { return bits; }
    constexpr bool operator==(const EnumSet& other) const { return bits == other.bits; }

private:
    std::int32_t bits = 0;
};

}  // namespace qirsdk
