#pragma once

#include <cstddef>
#include <string>

namespace corvane::test {

// `text` written `times` times over, e.g. a long run of one multi-byte character.
inline std::string RepeatedText(const std::string& text, std::size_t times) {
    std::string repeated;
    repeated.reserve(text.size() * times);
    for (std::size_t time = 0; time < times; ++time) {
        repeated += text;
    }
    return repeated;
}

}  // namespace corvane::test
