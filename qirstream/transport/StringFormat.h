#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace qirstream {

// printf-style formatting into a std::string: one pass to measure, one to write.
template <typename... Args>
std::string string_format(const char* format, Args... args)
{
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) {
        return {};
    }
    std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
    std::snprintf(buffer.data(), buffer.size(), format, args...);
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

} // namespace qirstream
