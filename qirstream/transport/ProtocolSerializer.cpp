#include "qirstream/transport/ProtocolSerializer.h"

#include "qirstream/model/Color.h"
#include "qirstream/model/Light.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <utility>

namespace qirstream {

namespace {

constexpr const char* ProtocolName = "QirStream";
constexpr std::uint16_t DeviceIdOffset = 100;

void AppendWord(std::vector<std::uint8_t>& message, std::uint16_t value)
{
    message.push_back(static_cast<std::uint8_t>(value >> 8));
    message.push_back(static_cast<std::uint8_t>(value & 0xFF));
}

} // namespace

ProtocolSerializer::ProtocolSerializer(std::shared_ptr<StreamOptions> options)
    : options_(std::move(options))
{
}

std::vector<std::uint8_t> ProtocolSerializer::Serialize(std::uint8_t sequenceNumber) const
{
    std::vector<std::uint8_t> message;
    SerializeInto(message, sequenceNumber);
    return message;
}

void ProtocolSerializer::SerializeInto(std::vector<std::uint8_t>& message, std::uint8_t sequenceNumber) const
{
    message.clear();
    const bool version2 = options_->isVornV2;
    for (const char* c = ProtocolName; *c != '\0'; ++c) {
        message.push_back(static_cast<std::uint8_t>(*c));
    }
    message.push_back(version2 ? 2 : 1);
    message.push_back(0);
    message.push_back(sequenceNumber);
    message.push_back(0);
    message.push_back(0);
    message.push_back(static_cast<std::uint8_t>(options_->colorSpace & 0xFF));
    message.push_back(0);

    const auto& group = options_->group;
    if (!group) {
        return;
    }
    if (version2) {
        for (const char c : group->GetId()) {
            message.push_back(static_cast<std::uint8_t>(c));
        }
    }
    const auto lights = group->GetLights();
    if (!lights) {
        return;
    }
    for (const auto& light : *lights) {
        if (!light) {
            continue;
        }
        const auto channel = ParseChannel(light->GetId());
        if (!channel) {
            continue;
        }
        Color color = light->GetColor();
        color.Clamp();
        if (version2) {
            message.push_back(static_cast<std::uint8_t>(*channel & 0xFF));
        } else if (*channel < DeviceIdOffset) {
            message.push_back(0);
            AppendWord(message, *channel);
        } else {
            message.push_back(1);
            AppendWord(message, static_cast<std::uint16_t>(*channel - DeviceIdOffset));
        }
        AppendWord(message, ToComponent(color.GetR()));
        AppendWord(message, ToComponent(color.GetG()));
        AppendWord(message, ToComponent(color.GetB()));
    }
}

std::optional<std::uint16_t> ProtocolSerializer::ParseChannel(const std::string& id)
{
    std::size_t start = 0;
    while (start < id.size() && std::isspace(static_cast<unsigned char>(id[start]))) {
        ++start;
    }
    if (start < id.size() && id[start] == '+') {
        ++start;
    }
    unsigned long value = 0;
    const char* first = id.data() + start;
    const char* last = id.data() + id.size();
    const auto [end, error] = std::from_chars(first, last, value, 10);
    if (error != std::errc() || end == first) {
        return std::nullopt;
    }
    return static_cast<std::uint16_t>(value & 0xFFFF);
}

std::uint16_t ProtocolSerializer::ToComponent(double value)
{
    if (std::isnan(value)) {
        return 0;
    }
    if (value <= 0.0) {
        return 0;
    }
    if (value >= 1.0) {
        return 0xFFFF;
    }
    return static_cast<std::uint16_t>(static_cast<std::int32_t>(value * 65535.0) & 0xFFFF);
}

} // namespace qirstream
