#include "Source/Config/ConfigHash.h"

#include <cstring>
#include <utility>

namespace Corvane::Config {

namespace {

constexpr uint64_t k0 = 0xc3a5c85c97cb3127ULL;
constexpr uint64_t k1 = 0xb492b66fbe98f273ULL;
constexpr uint64_t k2 = 0x9ae16a3b2f90404fULL;
constexpr uint64_t k3 = 0xc949d7c7509e6557ULL;
constexpr uint64_t kMul = 0x9ddfea08eb382d69ULL;

uint64_t Load64(const char* p) {
    uint64_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;  // little-endian host
}

uint32_t Load32(const char* p) {
    uint32_t value;
    std::memcpy(&value, p, sizeof(value));
    return value;
}

uint64_t Rotate(uint64_t value, int shift) {
    return shift == 0 ? value : ((value >> shift) | (value << (64 - shift)));
}

uint64_t ShiftMix(uint64_t value) {
    return value ^ (value >> 47);
}

uint64_t Hash16(uint64_t u, uint64_t v) {
    uint64_t a = (u ^ v) * kMul;
    a ^= (a >> 47);
    uint64_t b = (v ^ a) * kMul;
    b ^= (b >> 47);
    return b * kMul;
}

uint64_t HashUpTo16(const char* s, size_t n) {
    if (n > 8) {
        const uint64_t b = Load64(s + n - 8);
        return Hash16(Load64(s), Rotate(b + n, static_cast<int>(n))) ^ b;
    }
    if (n >= 4) {
        const uint32_t a = static_cast<uint32_t>(Load32(s) << 3);
        return Hash16(n + a, Load32(s + n - 4));
    }
    if (n > 0) {
        const uint8_t a = static_cast<uint8_t>(s[0]);
        const uint8_t b = static_cast<uint8_t>(s[n >> 1]);
        const uint8_t c = static_cast<uint8_t>(s[n - 1]);
        const uint32_t y = static_cast<uint32_t>(a) + (static_cast<uint32_t>(b) << 8);
        const uint32_t z = static_cast<uint32_t>(n) + (static_cast<uint32_t>(c) << 2);
        return ShiftMix(y * k2 ^ z * k3) * k2;
    }
    return k2;
}

uint64_t Hash17To32(const char* s, size_t n) {
    const uint64_t a = Load64(s) * k1;
    const uint64_t b = Load64(s + 8);
    const uint64_t c = Load64(s + n - 8) * k2;
    const uint64_t d = Load64(s + n - 16) * k0;
    return Hash16(Rotate(a - b, 43) + Rotate(c, 30) + d, a + Rotate(b ^ k3, 20) - c + n);
}

uint64_t Hash33To64(const char* s, size_t n) {
    uint64_t z = Load64(s + 24);
    uint64_t a = Load64(s) + (n + Load64(s + n - 16)) * k0;
    uint64_t b = Rotate(a + z, 52);
    uint64_t c = Rotate(a, 37);
    a += Load64(s + 8);
    c += Rotate(a, 7);
    a += Load64(s + 16);
    const uint64_t vf = a + z;
    const uint64_t vs = b + Rotate(a, 31) + c;
    a = Load64(s + 16) + Load64(s + n - 32);
    z += Load64(s + n - 8);
    b = Rotate(a + z, 52);
    c = Rotate(a, 37);
    a += Load64(s + n - 24);
    c += Rotate(a, 7);
    a += Load64(s + n - 16);
    const uint64_t wf = a + z;
    const uint64_t ws = b + Rotate(a, 31) + c;
    const uint64_t r = ShiftMix((vf + ws) * k2 + (wf + vs) * k0);
    return ShiftMix(r * k0 + vs) * k2;
}

// Mixes the 32 bytes at p into the pair (a, b).
std::pair<uint64_t, uint64_t> WeakHash32(const char* p, uint64_t a, uint64_t b) {
    a += Load64(p);
    b = Rotate(b + a + Load64(p + 24), 21);
    const uint64_t c = a;
    a += Load64(p + 8);
    a += Load64(p + 16);
    b += Rotate(a, 44);
    return {a + Load64(p + 24), b + c};
}

}  // namespace

uint64_t ConfigHash(const char* s, size_t n) {
    if (n <= 16) {
        return HashUpTo16(s, n);
    }
    if (n <= 32) {
        return Hash17To32(s, n);
    }
    if (n <= 64) {
        return Hash33To64(s, n);
    }

    uint64_t x = Load64(s + n - 40);
    uint64_t y = Load64(s + n - 16) + Load64(s + n - 56);
    uint64_t z = Hash16(Load64(s + n - 48) + n, Load64(s + n - 24));
    auto v = WeakHash32(s + n - 64, n, z);
    auto w = WeakHash32(s + n - 32, y + k1, x);
    x = x * k1 + Load64(s);

    size_t count = (n - 1) & ~static_cast<size_t>(63);
    const char* p = s;
    do {
        x = Rotate(x + y + v.first + Load64(p + 8), 37) * k1;
        y = Rotate(y + v.second + Load64(p + 48), 42) * k1;
        x ^= w.second;
        y += v.first + Load64(p + 40);
        z = Rotate(z + w.first, 33) * k1;
        v = WeakHash32(p, v.second * k1, x + w.first);
        w = WeakHash32(p + 32, z + w.second, y + Load64(p + 16));
        std::swap(z, x);
        p += 64;
        count -= 64;
    } while (count != 0);
    return Hash16(Hash16(v.first, w.first) + ShiftMix(y) * k1 + z, Hash16(v.second, w.second) + x);
}

}  // namespace Corvane::Config
