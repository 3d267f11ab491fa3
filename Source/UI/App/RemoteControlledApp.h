#pragma once

#include "Source/Remote/IRemoteControlledApp.h"

#include <memory>

namespace Corvane {

class TarvoApp;

// The application object as the remote control sees it: its sync state, the selected area's
// brightness and the remote-control settings, with the application's change signals passed on.
// Holds the application weakly; every call does nothing (or answers with the neutral value) once
// it is gone. GUI thread only.
class RemoteControlledApp : public IRemoteControlledApp {
    Q_OBJECT
public:
    // Connects the application's, its selected area's and its general preferences' signals.
    explicit RemoteControlledApp(const std::shared_ptr<TarvoApp>& application);

    bool IsConnected() const override;
    bool IsStreaming() const override;
    int GetAppMode() const override;
    int GetPreset() const override;
    float GetGroupBrightness() const override;
    float GetStreamingBrightness() const override;

    void SetStreaming(bool on, int reason, bool flag, bool notify) override;
    void SetAppMode(int mode) override;
    void SetPreset(int preset) override;
    void SetStartupAppMode() override;
    void ChangeBrightness(float delta) override;
    void SetSelectedAreaEnabled(bool enabled, bool doUpdate) override;

    bool IsPublicControlEnabled() const override;
    unsigned int GetPublicControlPort() const override;

private:
    std::weak_ptr<TarvoApp> mApplication;
};

}  // namespace Corvane
