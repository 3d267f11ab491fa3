#pragma once

#include "Source/Music/IMusicConfiguratorHost.h"
#include "Source/Tracker/IAppControl.h"
#include "Source/UI/ISceneCardHost.h"
#include "Source/UI/ISettingsHost.h"
#include "Source/UI/IUserMessageHost.h"

#include <memory>

namespace Corvane {

class TarvoApp;

// What the view models and trackers ask of the application object, answered by forwarding to it.
// Holds the application weakly: once it is gone every question gets a neutral answer. GUI thread.
class TarvoAppHost : public IUserMessageHost,
                     public ISceneCardHost,
                     public ISettingsHost,
                     public IAppControl,
                     public IMusicConfiguratorHost {
public:
    explicit TarvoAppHost(std::weak_ptr<TarvoApp> application);

    // Shared by the hosts.
    std::shared_ptr<Config::Configuration> GetConfiguration() override;

    // IUserMessageHost
    bool IsStreaming() override;
    bool FetchMessages(const std::function<void(bool success, unsigned int count)>& done) override;
    void ShowMainWindow() override;
    void OpenSettings(int section) override;

    // ISceneCardHost (and IAppControl)
    int AddWarningMessage(const QString& text) override;
    void ShowWarningMessage(int index) override;
    void UpdateScenesCount() override;

    // ISettingsHost (and IMusicConfiguratorHost)
    void TrackEvent(unsigned int eventId) override;
    std::shared_ptr<IBackgroundLighting> GetBackgroundLighting() override;
    bool SetSyncDelay(int frames) override;
    std::optional<std::vector<InferenceAdapter>> GetInferenceAdapters() override;
    void AppScaleReseted(float scale) override;
    std::vector<Util::Display> EnumerateDisplays() override;
    std::shared_ptr<IDisplayCapture> GetDisplayCapture() override;
    void SetScreenCount(int count) override;
    void SetCaptureZoneResetted(bool resetted) override;
    std::shared_ptr<IAudioSourceService> GetAudioService() override;
    std::shared_ptr<IAudioSourceCapture> GetAudioCapture() override;
    std::shared_ptr<Graphics::IGraphicsDriver> GetGraphicsDriver() override;

    // IAppControl
    bool IsConnected() const override;
    bool IsStreaming() const override;
    int GetAppMode() const override;
    void SetAppMode(int mode) override;
    void SetPreset(int preset) override;
    void SetSelectedArea(int areaIndex) override;
    void SetWithAudio(bool withAudio) override;
    void SetStreaming(bool on, SyncReason reason, bool flag, bool notify) override;
    void SelectCaptureOption(const std::string& captureOption, const std::string& appMode) override;
    bool IsMainWindowVisible() const override;
    int GetAreaIndexById(const std::string& areaId) const override;
    bool GetAreaIdByIndex(int areaIndex, std::string& areaId) const override;
    void TrackEvent(size_t eventId, const Analytics::EventArguments& arguments) override;

    // IMusicConfiguratorHost
    int GetColorPaletteIndex() override;
    void SetColorPaletteIndex(int index) override;
    std::shared_ptr<IMusicConfigListener> GetMusicConfig() override;

private:
    std::weak_ptr<TarvoApp> mApplication;
    // One source list, so that a sink registers with the audio service once.
    std::shared_ptr<IAudioSourceService> mAudioSources;
};

}  // namespace Corvane
