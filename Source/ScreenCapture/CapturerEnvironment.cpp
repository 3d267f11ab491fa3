#include "Source/ScreenCapture/CapturerEnvironment.h"

#include "Source/Config/CoreConfig.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Graphics/IGraphicsDriver.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/ScreenCapture/ScreenCaptureMethodFactory.h"

namespace ScreenCapture {

CapturerEnvironment CapturerEnvironment::From(const std::shared_ptr<Core::ICoreAccess>& coreAccess)
{
    CapturerEnvironment environment;
    auto& core = coreAccess->GetConfiguration()->GetCoreConfig();
    environment.downsizeCapture = core.GetDownsizeCapture();
    environment.screenCaptureIsAsync = core.GetScreenCaptureIsAsync();
    const int mode = static_cast<int>(core.GetScreenCaptureMode());
    environment.passesOnOwnThread = ResolveCaptureMethodKind(mode) == CaptureMethodKind::X11;
    std::shared_ptr<Graphics::IGraphicsAPI> graphicsApi;
    if (auto driver = coreAccess->GetGraphicsDriver()) {
        graphicsApi = driver->GetGraphicsAPI();
    }
    // The screen-cast permission's restore token lives in the Core settings (read and written on
    // the capturing thread).
    std::weak_ptr<Core::Config::ICoreConfigProvider> configuration = coreAccess->GetConfiguration();
    ScreenCastSession::Options screenCast;
    screenCast.loadRestoreToken = [configuration] {
        auto locked = configuration.lock();
        return locked ? locked->GetCoreConfig().GetScreenCastRestoreToken() : std::string();
    };
    screenCast.saveRestoreToken = [configuration](const std::string& token) {
        if (auto locked = configuration.lock()) {
            locked->GetCoreConfig().SetScreenCastRestoreToken(token);
        }
    };
    environment.createMethod = [graphicsApi, mode, screenCast] {
        return CreateScreenCaptureMethod(graphicsApi, mode, {}, screenCast);
    };
    std::weak_ptr<Util::Executor> executor = coreAccess->GetExecutor();
    environment.queueOnMainThread = [executor](std::function<void()> task) {
        if (auto locked = executor.lock()) {
            locked->QueueTask(task);
        }
    };
    return environment;
}

}  // namespace ScreenCapture
