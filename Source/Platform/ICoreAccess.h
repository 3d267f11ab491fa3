#pragma once

#include <memory>

// The services are declared by the areas that own them; the locator only hands them out.
namespace Util {
class Executor;
class IProcessExplorer;
}  // namespace Util
namespace ScreenCapture {
class IMultiScreenCapturer;
}
namespace Graphics {
class IGraphicsDriver;
}
namespace AudioCapture {
class IAudioCapturer;
}
namespace Audio {
class IAudioService;
}
namespace Qir {
class IQirAPI;
}
namespace Core::Config {
class ICoreConfigProvider;
}

namespace Core {

class ICoreHandler;

// The service locator's interface, handed to nearly every application object. Each getter copies
// the stored pointer (empty when the service was not or could not be made). The pointers are
// written before any service starts and never change afterwards, so any thread may call them once
// the locator has been initialised.
class ICoreAccess {
public:
    virtual ~ICoreAccess() = default;

    virtual std::weak_ptr<ICoreHandler> GetCoreHandler() = 0;
    virtual std::shared_ptr<Util::IProcessExplorer> GetProcessExplorer() = 0;
    virtual std::shared_ptr<ScreenCapture::IMultiScreenCapturer> GetScreenCapturer() = 0;
    virtual std::shared_ptr<Graphics::IGraphicsDriver> GetGraphicsDriver() = 0;
    virtual std::shared_ptr<AudioCapture::IAudioCapturer> GetAudioCapturer() = 0;
    virtual std::shared_ptr<Core::Config::ICoreConfigProvider> GetConfiguration() = 0;
    virtual std::shared_ptr<Qir::IQirAPI> GetQirAPI() = 0;
    virtual std::shared_ptr<Util::Executor> GetExecutor() = 0;
    virtual std::shared_ptr<Audio::IAudioService> GetAudioService() = 0;
};

}  // namespace Core
