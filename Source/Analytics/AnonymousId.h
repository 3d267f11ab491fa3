#pragma once

#include <string>

namespace Analytics {

// The salted SHA-256 of the text, its first 16 bytes printed as 8-4-4-4-12 lower-case hexadecimal.
std::string MakeAnonymousId(const std::string& text);

}  // namespace Analytics
