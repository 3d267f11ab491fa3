#pragma once

#include <cstdint>

namespace support::log {

// The component written in a statement. Loggers filter on its mask bit, which is
// not in value order (Network, Support and Core take 8, 4 and 2).
enum class Component : std::int32_t {
    Unknown = 0,
    Network = 1,
    Support = 2,
    Core = 3,
    Wrapper = 4,
    Client = 5,
    Color = 6,
    Stream = 7,
    StreamDtls = 8,
    AppCore = 9,
    Test = 10,
    Silent = 11,  // dropped at flush
};

// A component mask that lets every component through.
inline constexpr unsigned all_components = 2047;

// The mask bit of a component; Silent and unknown values take bit 1.
constexpr unsigned component_mask_bit(Component component) {
    switch (component) {
    case Component::Unknown:
        return 1;
    case Component::Core:
        return 2;
    case Component::Support:
        return 4;
    case Component::Network:
        return 8;
    case Component::Wrapper:
        return 16;
    case Component::Client:
        return 32;
    case Component::Color:
        return 64;
    case Component::Stream:
        return 128;
    case Component::StreamDtls:
        return 256;
    case Component::AppCore:
        return 512;
    case Component::Test:
        return 1024;
    default:
        return 1;
    }
}

}  // namespace support::log
