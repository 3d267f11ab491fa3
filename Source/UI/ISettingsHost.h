#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Source/UI/IPreferencesHost.h"

namespace Corvane {

// An AI inference adapter as the graphics driver reports it.
struct InferenceAdapter {
    uint32_t id = 0;
    QString name;
};

// What the settings controller needs of the application object beyond the preference host.
class ISettingsHost : public IPreferencesHost {
public:
    // The graphics light synchroniser stores the delay in "Core"/"SyncDelay"; false without one.
    virtual bool SetSyncDelay(int frames) = 0;
    // The graphics driver's adapters; none without a driver.
    virtual std::optional<std::vector<InferenceAdapter>> GetInferenceAdapters() = 0;
    // The window scale went back to its default.
    virtual void AppScaleReseted(float scale) = 0;
};

}  // namespace Corvane
