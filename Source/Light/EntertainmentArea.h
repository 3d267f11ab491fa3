#pragma once

#include <atomic>
#include <cstdint>
#include <string>

namespace Qir {

// One entertainment area as the light API keeps it: what the bridge says about the group, plus
// the user's brightness and the linked room zone, which only this program stores. The brightness
// is atomic because the light synchronisers read it on their own threads; copies read and store
// it atomically.
struct EntertainmentArea {
    std::string Id;
    std::string Name;
    std::string OwnerDisplayName;
    std::string Owner;
    std::string LinkedZoneId;
    std::atomic<float> Brightness{0.0f};
    double BrightnessState = 0.0;
    bool OnState = false;
    int32_t LightCount = 0;

    EntertainmentArea() = default;
    EntertainmentArea(const EntertainmentArea& other);
    EntertainmentArea& operator=(const EntertainmentArea& other);
};

}  // namespace Qir
