#include "Source/UI/StartupSync.h"

#include "Source/UI/UIType.h"

namespace Corvane {

StartupSyncPlan PlanStartupSync(int32_t syncStartupMode, int32_t currentMode, bool videoCaptureEnabled,
                                bool audioEnabled) {
    switch (syncStartupMode) {
    case 0:
        return videoCaptureEnabled ? StartupSyncPlan{UIType::Games, true} : StartupSyncPlan{};
    case 1:
        return audioEnabled ? StartupSyncPlan{UIType::Audio, true} : StartupSyncPlan{};
    case 2:
        return videoCaptureEnabled ? StartupSyncPlan{UIType::Video, true} : StartupSyncPlan{};
    default: {
        const bool unavailable =
            currentMode == UIType::Scenes || (currentMode == UIType::Video && !videoCaptureEnabled);
        return StartupSyncPlan{std::nullopt, !unavailable};
    }
    }
}

}  // namespace Corvane
