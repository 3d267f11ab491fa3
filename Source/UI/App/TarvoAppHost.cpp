#include "Source/UI/App/TarvoAppHost.h"

#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Backend/IMessagingClient.h"
#include "Source/Backend/IOnlineServices.h"
#include "Source/Light/IQirAPI.h"
#include "Source/Light/Sync/IAudioLightSynchronizer.h"
#include "Source/Light/Sync/IGraphicsLightSynchronizer.h"
#include "Source/Light/Sync/IMusicConfig.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/Displays.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "Source/UI/App/TarvoApp.h"
#include "Source/UI/AppUtil.h"
#include "Source/UI/CoreAudioSourceCapture.h"
#include "Source/UI/CoreAudioSources.h"

#include <QQuickWindow>

namespace Corvane {

namespace {

// The displays of the screen capturer, as the display settings choose them.
class CapturerDisplays : public IDisplayCapture {
public:
    explicit CapturerDisplays(std::shared_ptr<ScreenCapture::IMultiScreenCapturer> capturer)
        : mCapturer(std::move(capturer)) {}
    void SetDisplays(const std::vector<Util::Display>& displays) override { mCapturer->SetDisplays(displays); }
    std::vector<Util::Display> GetDisplays() override {
        std::vector<Util::Display> displays;
        mCapturer->GetDisplays(displays);
        return displays;
    }

private:
    std::shared_ptr<ScreenCapture::IMultiScreenCapturer> mCapturer;
};

// The background lighting of the graphics light synchroniser, per mode.
class SynchronizerBackgroundLighting : public IBackgroundLighting {
public:
    explicit SynchronizerBackgroundLighting(std::shared_ptr<Qir::IGraphicsLightSynchronizer> synchronizer)
        : mSynchronizer(std::move(synchronizer)) {}
    void SetBackgroundLighting(bool enabled, const std::string& modeName) override {
        mSynchronizer->SetBackgroundLighting(enabled, modeName);
    }
    bool GetBackgroundLighting(const std::string& modeName) override {
        return mSynchronizer->GetBackgroundLighting(modeName);
    }

private:
    std::shared_ptr<Qir::IGraphicsLightSynchronizer> mSynchronizer;
};

// The audio light synchroniser's reload interface, as the music configurator asks for it.
class SynchronizerMusicConfig : public IMusicConfigListener {
public:
    explicit SynchronizerMusicConfig(std::shared_ptr<Qir::IMusicConfig> musicConfig)
        : mMusicConfig(std::move(musicConfig)) {}
    void ReloadMusicConfig() override { mMusicConfig->ReloadMusicSettings(); }
    void ReloadPalettes() override { mMusicConfig->ReloadPalettes(); }

private:
    std::shared_ptr<Qir::IMusicConfig> mMusicConfig;
};

}  // namespace

TarvoAppHost::TarvoAppHost(std::weak_ptr<TarvoApp> application) : mApplication(std::move(application)) {}

std::shared_ptr<Config::Configuration> TarvoAppHost::GetConfiguration() {
    const auto application = mApplication.lock();
    return application ? application->GetConfiguration() : nullptr;
}

bool TarvoAppHost::IsStreaming() {
    const auto application = mApplication.lock();
    return application && application->GetStreaming();
}

bool TarvoAppHost::FetchMessages(const std::function<void(bool success, unsigned int count)>& done) {
    const auto application = mApplication.lock();
    const auto services = application ? application->GetOnlineServices() : nullptr;
    const auto messaging = services ? services->GetMessagingClient() : nullptr;
    return messaging && messaging->CheckForNotifications(done);
}

void TarvoAppHost::ShowMainWindow() {
    emit AppUtil::Instance().ShowMainWindow();
}

void TarvoAppHost::OpenSettings(int section) {
    emit AppUtil::Instance().OpenSettings(static_cast<UIType::SettingsSection>(section));
}

int TarvoAppHost::AddWarningMessage(const QString& text) {
    const auto application = mApplication.lock();
    return application ? application->AddWarningMessage(text) : -1;
}

void TarvoAppHost::ShowWarningMessage(int index) {
    emit AppUtil::Instance().ShowWarningMessage(index);
}

void TarvoAppHost::UpdateScenesCount() {
    const auto application = mApplication.lock();
    if (const auto analytics = application ? application->GetAnalyticsClient() : nullptr) {
        analytics->UpdateScenesCount();
    }
}

void TarvoAppHost::TrackEvent(unsigned int eventId) {
    const auto application = mApplication.lock();
    if (const auto analytics = application ? application->GetAnalyticsClient() : nullptr) {
        analytics->TrackEvent(eventId);
    }
}

void TarvoAppHost::TrackEvent(size_t eventId, const Analytics::EventArguments& arguments) {
    const auto application = mApplication.lock();
    if (const auto analytics = application ? application->GetAnalyticsClient() : nullptr) {
        analytics->TrackEvent(eventId, arguments);
    }
}

std::shared_ptr<IBackgroundLighting> TarvoAppHost::GetBackgroundLighting() {
    const auto application = mApplication.lock();
    const auto synchronizer = application ? application->GetGraphicsLightSynchronizer() : nullptr;
    return synchronizer ? std::make_shared<SynchronizerBackgroundLighting>(synchronizer) : nullptr;
}

bool TarvoAppHost::SetSyncDelay(int frames) {
    const auto application = mApplication.lock();
    const auto synchronizer = application ? application->GetGraphicsLightSynchronizer() : nullptr;
    if (!synchronizer) {
        return false;
    }
    synchronizer->SetSyncDelay(frames);
    return true;
}

std::optional<std::vector<InferenceAdapter>> TarvoAppHost::GetInferenceAdapters() {
    const std::shared_ptr<Graphics::IGraphicsDriver> driver = GetGraphicsDriver();
    if (!driver) {
        return std::nullopt;
    }
    std::vector<Graphics::Adapter> found;
    driver->GetAdapters(found);
    std::vector<InferenceAdapter> adapters;
    adapters.reserve(found.size());
    for (const Graphics::Adapter& adapter : found) {
        adapters.push_back({static_cast<uint32_t>(adapter.id), QString::fromStdWString(adapter.name)});
    }
    return adapters;
}

void TarvoAppHost::AppScaleReseted(float scale) {
    emit AppUtil::Instance().AppScaleReseted(scale);
}

std::vector<Util::Display> TarvoAppHost::EnumerateDisplays() {
    const auto application = mApplication.lock();
    std::vector<Util::Display> displays;
    Util::GetDisplays(displays, application ? application->GetCoreAccess() : nullptr);
    return displays;
}

std::shared_ptr<IDisplayCapture> TarvoAppHost::GetDisplayCapture() {
    const auto application = mApplication.lock();
    const auto core = application ? application->GetCoreAccess() : nullptr;
    const auto capturer = core ? core->GetScreenCapturer() : nullptr;
    return capturer ? std::make_shared<CapturerDisplays>(capturer) : nullptr;
}

void TarvoAppHost::SetScreenCount(int count) {
    const auto application = mApplication.lock();
    if (const auto synchronizer = application ? application->GetGraphicsLightSynchronizer() : nullptr) {
        synchronizer->SetScreenCount(count);
    }
}

void TarvoAppHost::SetCaptureZoneResetted(bool resetted) {
    if (const auto application = mApplication.lock()) {
        application->SetCaptureZoneResetted(resetted);
    }
}

std::shared_ptr<IAudioSourceService> TarvoAppHost::GetAudioService() {
    const auto application = mApplication.lock();
    const auto core = application ? application->GetCoreAccess() : nullptr;
    if (!core || !core->GetAudioService()) {
        return nullptr;
    }
    if (!mAudioSources) {
        mAudioSources = std::make_shared<CoreAudioSources>(core);
    }
    return mAudioSources;
}

std::shared_ptr<IAudioSourceCapture> TarvoAppHost::GetAudioCapture() {
    const auto application = mApplication.lock();
    const auto core = application ? application->GetCoreAccess() : nullptr;
    if (!core || !core->GetAudioCapturer()) {
        return nullptr;
    }
    return std::make_shared<CoreAudioSourceCapture>(core);
}

std::shared_ptr<Graphics::IGraphicsDriver> TarvoAppHost::GetGraphicsDriver() {
    const auto application = mApplication.lock();
    const auto core = application ? application->GetCoreAccess() : nullptr;
    return core ? core->GetGraphicsDriver() : nullptr;
}

bool TarvoAppHost::IsConnected() const {
    const auto application = mApplication.lock();
    return application && application->GetConnected();
}

bool TarvoAppHost::IsStreaming() const {
    const auto application = mApplication.lock();
    return application && application->GetStreaming();
}

int TarvoAppHost::GetAppMode() const {
    const auto application = mApplication.lock();
    return application ? static_cast<int>(application->GetAppMode()) : 0;
}

void TarvoAppHost::SetAppMode(int mode) {
    if (const auto application = mApplication.lock()) {
        application->SetAppMode(static_cast<UIType::AppMode>(mode));
    }
}

void TarvoAppHost::SetPreset(int preset) {
    if (const auto application = mApplication.lock()) {
        application->SetPreset(preset);
    }
}

void TarvoAppHost::SetSelectedArea(int areaIndex) {
    if (const auto application = mApplication.lock()) {
        application->setSelectedArea(areaIndex);
    }
}

void TarvoAppHost::SetWithAudio(bool withAudio) {
    if (const auto application = mApplication.lock()) {
        application->SetWithAudio(withAudio);
    }
}

void TarvoAppHost::SetStreaming(bool on, SyncReason reason, bool flag, bool notify) {
    if (const auto application = mApplication.lock()) {
        application->SetStreaming(on, reason, flag, notify);
    }
}

void TarvoAppHost::SelectCaptureOption(const std::string& captureOption, const std::string& appMode) {
    const auto application = mApplication.lock();
    if (const auto synchronizer = application ? application->GetGraphicsLightSynchronizer() : nullptr) {
        synchronizer->SetCaptureOption(captureOption, appMode);
    }
}

bool TarvoAppHost::IsMainWindowVisible() const {
    const auto application = mApplication.lock();
    return application && application->GetMainWindow() != nullptr && application->GetMainWindow()->isVisible();
}

int TarvoAppHost::GetAreaIndexById(const std::string& areaId) const {
    const auto application = mApplication.lock();
    const auto core = application ? application->GetCoreAccess() : nullptr;
    const auto api = core ? core->GetQirAPI() : nullptr;
    return api ? api->GetAreaIndex(areaId) : -1;
}

bool TarvoAppHost::GetAreaIdByIndex(int areaIndex, std::string& areaId) const {
    const auto application = mApplication.lock();
    const auto core = application ? application->GetCoreAccess() : nullptr;
    const auto api = core ? core->GetQirAPI() : nullptr;
    Qir::EntertainmentArea area;
    if (!api || !api->GetArea(areaIndex, area)) {
        return false;
    }
    areaId = area.Id;
    return true;
}

int TarvoAppHost::GetColorPaletteIndex() {
    const auto application = mApplication.lock();
    return application ? application->GetColorPaletteIndex() : 0;
}

void TarvoAppHost::SetColorPaletteIndex(int index) {
    if (const auto application = mApplication.lock()) {
        application->SetColorPaletteIndex(index);
    }
}

std::shared_ptr<IMusicConfigListener> TarvoAppHost::GetMusicConfig() {
    const auto application = mApplication.lock();
    const auto synchronizer = application ? application->GetAudioLightSynchronizer() : nullptr;
    const auto musicConfig = synchronizer ? synchronizer->GetMusicConfig() : nullptr;
    return musicConfig ? std::make_shared<SynchronizerMusicConfig>(musicConfig) : nullptr;
}

}  // namespace Corvane
