#pragma once

#include "Source/Platform/CoreServiceMakers.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/ICoreHandler.h"

#include <memory>

namespace Core {

// The application's service locator. The application object makes exactly one, owns it through a
// std::shared_ptr and hands it out as ICoreAccess. It makes the services in two steps (PreInit,
// Init), pumps deferred work on every update tick (Update) and shuts the light API and the audio
// service down (UnInit). All four steps run on the GUI thread, in that order, once each.
class CoreAccess : public ICoreAccess, public std::enable_shared_from_this<CoreAccess> {
public:
    // Every service empty.
    explicit CoreAccess(CoreServiceMakers makers = {});
    ~CoreAccess() override;

    // Keeps the handler weakly, makes the executor (its worker starts), keeps the configuration,
    // then makes the graphics driver and the audio service. Throws std::bad_weak_ptr when the
    // object is not owned by a std::shared_ptr.
    void PreInit(const std::shared_ptr<ICoreHandler>& handler,
                 const std::shared_ptr<Core::Config::ICoreConfigProvider>& configuration);
    // Makes the light API, the process explorer, the screen capturer and (with an audio service)
    // the audio capturer. False when there is no audio capturer; the reason has then been sent to
    // the handler's OnAudioError. Throws std::bad_weak_ptr like PreInit.
    bool Init(const std::shared_ptr<Qir::NetworkMonitor>& networkMonitor);
    // Shuts the light API down and stops the audio service; the objects stay until destruction.
    void UnInit();
    // Delivers every queued light feedback message, then runs one main-thread pass of the executor.
    void Update();

    std::weak_ptr<ICoreHandler> GetCoreHandler() override;
    std::shared_ptr<Util::IProcessExplorer> GetProcessExplorer() override;
    std::shared_ptr<ScreenCapture::IMultiScreenCapturer> GetScreenCapturer() override;
    std::shared_ptr<Graphics::IGraphicsDriver> GetGraphicsDriver() override;
    std::shared_ptr<AudioCapture::IAudioCapturer> GetAudioCapturer() override;
    std::shared_ptr<Core::Config::ICoreConfigProvider> GetConfiguration() override;
    std::shared_ptr<Qir::IQirAPI> GetQirAPI() override;
    std::shared_ptr<Util::Executor> GetExecutor() override;
    std::shared_ptr<Audio::IAudioService> GetAudioService() override;

    // The audio service's start-up code of the last PreInit in this process (0 before any).
    static int GetAudioServiceStartupCode();

private:
    void ReportAudioError(int code);

    CoreServiceMakers mMakers;
    // Destroyed in the reverse of this order: audio service first, core handler last.
    std::weak_ptr<ICoreHandler> mCoreHandler;
    std::shared_ptr<Util::IProcessExplorer> mProcessExplorer;
    std::shared_ptr<ScreenCapture::IMultiScreenCapturer> mScreenCapturer;
    std::shared_ptr<Graphics::IGraphicsDriver> mGraphicsDriver;
    std::shared_ptr<AudioCapture::IAudioCapturer> mAudioCapturer;
    std::shared_ptr<Core::Config::ICoreConfigProvider> mConfiguration;
    std::shared_ptr<Qir::IQirAPI> mLightApi;
    std::shared_ptr<Util::Executor> mExecutor;
    std::shared_ptr<Audio::IAudioService> mAudioService;
};

}  // namespace Core
