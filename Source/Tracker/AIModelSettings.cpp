#include "Source/Tracker/AIModelSettings.h"

#include <cctype>

#ifndef CORVANE_AI_MODEL_KEY
#define CORVANE_AI_MODEL_KEY ""
#endif
#ifndef CORVANE_AI_MODEL_IV
#define CORVANE_AI_MODEL_IV ""
#endif
#ifndef CORVANE_AI_MODEL_LENGTH
#define CORVANE_AI_MODEL_LENGTH 0
#endif

namespace Corvane {

template <std::size_t N>
bool AIModelSettings::ParseHex(const std::string& text, std::array<uint8_t, N>& bytes) {
    if (text.size() != 2 * N) {
        return false;
    }
    std::array<uint8_t, N> parsed{};
    for (std::size_t index = 0; index < N; ++index) {
        const char high = text[2 * index];
        const char low = text[2 * index + 1];
        if (!std::isxdigit(static_cast<unsigned char>(high)) || !std::isxdigit(static_cast<unsigned char>(low))) {
            return false;
        }
        parsed[index] = static_cast<uint8_t>(std::stoi(std::string{high, low}, nullptr, 16));
    }
    bytes = parsed;
    return true;
}

template bool AIModelSettings::ParseHex<16>(const std::string&, std::array<uint8_t, 16>&);
template bool AIModelSettings::ParseHex<32>(const std::string&, std::array<uint8_t, 32>&);

AIModelSettings AIModelSettings::FromBuild() {
    AIModelSettings settings;
    ParseHex(CORVANE_AI_MODEL_KEY, settings.key);
    ParseHex(CORVANE_AI_MODEL_IV, settings.iv);
    settings.plainLength = static_cast<uint64_t>(CORVANE_AI_MODEL_LENGTH);
    return settings;
}

}  // namespace Corvane
