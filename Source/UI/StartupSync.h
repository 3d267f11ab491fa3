#pragma once

#include <cstdint>
#include <optional>

namespace Corvane {

// What "start sync at start-up" does once the first connection procedure has finished connected.
struct StartupSyncPlan {
    // The app mode to switch to first; empty keeps the current mode.
    std::optional<int32_t> mode;
    bool start = false;
};

// syncStartupMode 0 Games, 1 Audio, 2 Video, anything else the current mode (UIType::AppMode values).
// A mode whose capture is unavailable starts nothing.
StartupSyncPlan PlanStartupSync(int32_t syncStartupMode, int32_t currentMode, bool videoCaptureEnabled,
                                bool audioEnabled);

}  // namespace Corvane
