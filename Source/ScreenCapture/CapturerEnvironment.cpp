#include "Source/ScreenCapture/CapturerEnvironment.h"

#include "Source/Config/CoreConfig.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Graphics/IGraphicsDriver.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/ScreenCapture/ScreenCaptureMethodFactory.h"

namespace ScreenCapture {

CapturerEnvironment CapturerEnvironment::From(const std::shared_ptr<Core::ICoreAccess>& coreAccess) {
    CapturerEnvironment environment;
    const auto provider = coreAccess->GetConfiguration();
    auto& core = provider->GetCoreConfig();
    environment.downsizeCapture = core.GetDownsizeCapture();
    environment.screenCaptureIsAsync = core.GetScreenCaptureIsAsync();
    const int mode = static_cast<int>(core.GetScreenCaptureMode());
    // Both methods make their frames on threads of their own and announce them.
    environment.passesOnOwnThread = true;
    std::shared_ptr<Graphics::IGraphicsAPI> graphicsApi;
    if (auto driver = coreAccess->GetGraphicsDriver()) {
        graphicsApi = driver->GetGraphicsAPI();
    }
    // The screen-cast permission's restore token lives in the Core settings: read when the
    // session is requested (on the thread that starts the capture), written on the main thread.
    std::weak_ptr<Core::Config::ICoreConfigProvider> configuration = coreAccess->GetConfiguration();
    std::weak_ptr<Util::Executor> executor = coreAccess->GetExecutor();
    ScreenCastSession::Options screenCast;
    screenCast.loadRestoreToken = [configuration] {
        auto locked = configuration.lock();
        return locked ? locked->GetCoreConfig().GetScreenCastRestoreToken() : std::string();
    };
    screenCast.saveRestoreToken = [configuration, executor](const std::string& token) {
        if (auto queue = executor.lock()) {
            queue->QueueTask([configuration, token] {
                if (auto locked = configuration.lock()) {
                    locked->GetCoreConfig().SetScreenCastRestoreToken(token);
                }
            });
        }
    };
    environment.createMethod = [graphicsApi, mode, screenCast] {
        return CreateScreenCaptureMethod(graphicsApi, mode, {}, screenCast);
    };
    environment.queueOnMainThread = [executor](std::function<void()> task) {
        if (auto locked = executor.lock()) {
            locked->QueueTask(task);
        }
    };
    return environment;
}

}  // namespace ScreenCapture
