#pragma once

#include <QObject>

namespace Corvane {

// What the remote control needs of the application: its sync state, the selected area's
// brightness, the calls that change them and the signals that report the changes. The
// application object implements it (directly or through an adapter); tests use a fake.
// Everything runs on the GUI thread.
class IRemoteControlledApp : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~IRemoteControlledApp() override = default;

    virtual bool IsConnected() const = 0;
    virtual bool IsStreaming() const = 0;
    // Scenes 0, Games 1, Audio 2, Video 3.
    virtual int GetAppMode() const = 0;
    // 0..3 outside Scenes mode, -1 for none.
    virtual int GetPreset() const = 0;
    // The selected area's group brightness (0..1) and streaming gain (0..4).
    virtual float GetGroupBrightness() const = 0;
    virtual float GetStreamingBrightness() const = 0;

    virtual void SetStreaming(bool on, int reason, bool flag, bool notify) = 0;
    virtual void SetAppMode(int mode) = 0;
    virtual void SetPreset(int preset) = 0;
    virtual void SetStartupAppMode() = 0;
    virtual void ChangeBrightness(float delta) = 0;
    virtual void SetSelectedAreaEnabled(bool enabled, bool doUpdate) = 0;

    // The settings App "PublicControlEnabled" and App "PublicControlPort".
    virtual bool IsPublicControlEnabled() const = 0;
    virtual unsigned int GetPublicControlPort() const = 0;

signals:
    void ConnectedChanged();
    void StreamingChanged(int reason);
    void AppModeChanged();
    void PresetChanged();
    void StreamingBrightnessChanged();
    void GroupBrightnessChanged();
    void PublicControlEnabledChanged();
};

}  // namespace Corvane
