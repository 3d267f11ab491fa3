#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Source/Graphics/IGraphicsDriver.h"
#include "Source/Platform/Display.h"
#include "Source/UI/IAudioSources.h"
#include "Source/UI/IPreferencesHost.h"

namespace Corvane {

// An AI inference adapter as the graphics driver reports it.
struct InferenceAdapter {
    uint32_t id = 0;
    QString name;
};

// The multi-screen capturer's display set.
class IDisplayCapture {
public:
    virtual ~IDisplayCapture() = default;
    // Refused (nothing changes) for an empty vector.
    virtual void SetDisplays(const std::vector<Util::Display>& displays) = 0;
    virtual std::vector<Util::Display> GetDisplays() = 0;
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
    // The active displays, the primary first (the platform's enumeration).
    virtual std::vector<Util::Display> EnumerateDisplays() = 0;
    // Empty without a capturer.
    virtual std::shared_ptr<IDisplayCapture> GetDisplayCapture() = 0;
    // The graphics light synchroniser's capture layout; nothing without one.
    virtual void SetScreenCount(int count) = 0;
    // Resets the user's capture area to the whole display.
    virtual void SetCaptureZoneResetted(bool resetted) = 0;
    // Empty without an audio service, or without an audio capturer.
    virtual std::shared_ptr<IAudioSourceService> GetAudioService() = 0;
    virtual std::shared_ptr<IAudioSourceCapture> GetAudioCapture() = 0;
    // Its display-changed callbacks run on the GUI thread; empty without a driver.
    virtual std::shared_ptr<Graphics::IGraphicsDriver> GetGraphicsDriver() = 0;
};

}  // namespace Corvane
