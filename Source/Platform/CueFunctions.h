#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Corsair {

// Error codes of the lighting service's client calls.
enum CueError : int32_t {
    kCueSuccess = 0,
    kCueServerNotFound = 1,
    kCueNoControl = 2,
    kCueProtocolHandshakeMissing = 3
};

// What the handshake tells about both sides.
struct CueProtocolDetails {
    std::string serverVersion;
    int32_t serverProtocolVersion = 0;
    std::string sdkVersion;
    int32_t sdkProtocolVersion = 0;
    bool breakingChanges = false;
};

// One LED's colour as the service takes it.
struct CueLedColor {
    int32_t ledId = 0;
    int32_t r = 0;
    int32_t g = 0;
    int32_t b = 0;
    bool operator==(const CueLedColor&) const = default;
};

// An event of the service; id 1: a device was connected or disconnected.
struct CueEvent {
    int32_t id = 0;
};

using CueEventCallback = std::function<void(void* context, const CueEvent& event)>;

// The calls of the vendor's client library. No client exists for this platform: the default
// table says so (isAvailable false) and answers every call with "server not found"; tests drive a
// fake one.
struct CueFunctions {
    // Whether a client of the service is installed at all; without one the lighting is not offered.
    std::function<bool()> isAvailable;
    std::function<CueProtocolDetails()> performProtocolHandshake;
    std::function<int32_t()> getLastError;
    std::function<int32_t()> getDeviceCount;
    // The LED ids of a device in the service's order; nothing when the device has no positions.
    std::function<std::optional<std::vector<int32_t>>(int32_t deviceIndex)> getLedPositionsByDeviceIndex;
    std::function<bool(int32_t deviceIndex, int32_t size, CueLedColor* colors)> setLedsColorsBufferByDeviceIndex;
    std::function<bool()> setLedsColorsFlushBufferAsync;
    std::function<bool(CueEventCallback callback, void* context)> subscribeForEvents;
    std::function<bool()> unsubscribeFromEvents;
};

CueFunctions DefaultCueFunctions();

}  // namespace Corsair
