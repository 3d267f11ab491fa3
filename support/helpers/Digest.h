#pragma once

#include <string>

namespace support {

// Lower-case hexadecimal text, two characters per byte, high nibble first.
std::string to_hex(const std::string& data);

// SHA-256 of all bytes: 32 raw bytes, or 64 hexadecimal characters when `hex` is set.
std::string sha256(const std::string& data, bool hex);

// MD5 of all bytes: 16 raw bytes, or 32 hexadecimal characters when `hex` is set.
std::string md5(const std::string& data, bool hex);

}  // namespace support
