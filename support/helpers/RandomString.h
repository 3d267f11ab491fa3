#pragma once

#include <cstddef>
#include <string>

namespace support {

// A text of `length` characters drawn from 0-9, A-Z and a-z with one process-wide
// Mersenne Twister seeded once from the platform's random device. Not for keys or tokens.
std::string random_string(std::size_t length);

}  // namespace support
