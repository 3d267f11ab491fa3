#include "qirstream/model/DigitRun.h"

#include <charconv>

namespace qirstream {

std::size_t DigitRun::Length(std::string_view text, std::size_t position)
{
    std::size_t end = position;
    while (end < text.size() && IsDigit(text[end])) {
        ++end;
    }
    return end - position;
}

std::optional<int> DigitRun::ToInt(std::string_view digits)
{
    int value = 0;
    auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace qirstream
