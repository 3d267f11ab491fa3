#pragma once

#include "Source/Analytics/EventArgument.h"
#include "Source/Platform/SyncReason.h"

#include <QString>

#include <cstddef>
#include <string>

namespace Corvane {

// What the trackers need of the application core and of the light control: its connection and
// sync state, the switches that set up a Games sync, and the entertainment-area list. The core
// implements it on the GUI thread; the trackers call it only there.
class IAppControl {
public:
    virtual ~IAppControl() = default;

    virtual bool IsConnected() const = 0;
    virtual bool IsStreaming() const = 0;
    // Scenes 0, Games 1, Audio 2, Video 3.
    virtual int GetAppMode() const = 0;
    virtual void SetAppMode(int mode) = 0;
    virtual void SetPreset(int preset) = 0;
    virtual void SetSelectedArea(int areaIndex) = 0;
    virtual void SetWithAudio(bool withAudio) = 0;
    virtual void SetStreaming(bool on, SyncReason reason, bool flag, bool notify) = 0;
    // The graphics light synchroniser's layout for a mode ("Games").
    virtual void SelectCaptureOption(const std::string& captureOption, const std::string& appMode) = 0;
    virtual bool IsMainWindowVisible() const = 0;

    // The light API's entertainment areas: the index of the first area with the id (-1 when none),
    // and the id of the area at an index (false outside the list).
    virtual int GetAreaIndexById(const std::string& areaId) const = 0;
    virtual bool GetAreaIdByIndex(int areaIndex, std::string& areaId) const = 0;

    // Registers a user warning (a printf-style text, already translated); its index, -1 when
    // there is nowhere to register it.
    virtual int AddWarningMessage(const QString& text) = 0;
    // Reports a usage event (an id of the analytics event table) with its arguments.
    virtual void TrackEvent(size_t eventId, const Analytics::EventArguments& arguments) = 0;
};

}  // namespace Corvane
