#pragma once

#include <string>

namespace support::Base64 {

// Standard Base64 (RFC 4648, "=" padding) on one line, followed by exactly one "\n".
std::string encode(const std::string& data);
// The decoded bytes; line feeds are skipped. Empty when the text is not valid Base64.
std::string decode(const std::string& text);

}  // namespace support::Base64
