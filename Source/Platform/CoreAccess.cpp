#include "Source/Platform/CoreAccess.h"

#include "Source/Platform/Executor.h"
#include "Source/Platform/Log.h"

#include <atomic>
#include <utility>

namespace Core {
namespace {

// Written by PreInit, read by Init; one per process.
std::atomic<int> audioServiceStartupCode{0};

// Init's report when there is no audio service: the loopback driver of a wrong version (start
// code 1), or no audio service for any other reason.
constexpr int audioErrorWrongDriver = 3;
constexpr int audioErrorNoService = 1;

}  // namespace

CoreAccess::CoreAccess(CoreServiceMakers makers) : makers(std::move(makers)) {}

CoreAccess::~CoreAccess() = default;

void CoreAccess::PreInit(const std::shared_ptr<ICoreHandler>& handler,
                         const std::shared_ptr<Core::Config::ICoreConfigProvider>& configurationProvider) {
    coreHandler = handler;
    const std::shared_ptr<CoreAccess> self = shared_from_this();

    executor = std::make_shared<Util::Executor>();
    configuration = configurationProvider;

    Util::Log("Initializing graphics...\n");
    if (makers.makeGraphicsDriver) {
        graphicsDriver = makers.makeGraphicsDriver(self);
    }

    Util::Log("Initializing audio...\n");
    if (makers.makeAudioService) {
        auto [service, code] = makers.makeAudioService(this);
        audioService = std::move(service);
        audioServiceStartupCode = code;
    }
}

bool CoreAccess::Init(const std::shared_ptr<Qir::NetworkMonitor>& networkMonitor) {
    const std::shared_ptr<CoreAccess> self = shared_from_this();

    if (makers.makeLightApi) {
        lightApi = makers.makeLightApi(self, networkMonitor);
    }
    if (makers.makeProcessExplorer) {
        processExplorer = makers.makeProcessExplorer();
    }
    if (makers.makeScreenCapturer) {
        screenCapturer = makers.makeScreenCapturer(self);
    }

    if (!audioService) {
        ReportAudioError(audioServiceStartupCode == 1 ? audioErrorWrongDriver : audioErrorNoService);
        return false;
    }
    int code = audioErrorNoService;
    if (makers.makeAudioCapturer) {
        code = 0;
        std::shared_ptr<AudioCapture::IAudioCapturer> capturer = makers.makeAudioCapturer(self, code);
        audioCapturer = code == 0 ? std::move(capturer) : nullptr;
    }
    if (code != 0) {
        ReportAudioError(code);
        return false;
    }
    return true;
}

void CoreAccess::UnInit() {
    const std::shared_ptr<Qir::IQirAPI> lightApiCopy = lightApi;
    if (makers.releaseLightApi) {
        makers.releaseLightApi(lightApiCopy);
    }
    const std::shared_ptr<Audio::IAudioService> audioServiceCopy = audioService;
    if (makers.releaseAudioService && audioServiceCopy) {
        makers.releaseAudioService(audioServiceCopy);
    }
}

void CoreAccess::Update() {
    if (lightApi && makers.processNextFeedback) {
        while (makers.processNextFeedback(*lightApi)) {
        }
    }
    if (executor) {
        executor->RunMainThreadTasks();
    }
}

void CoreAccess::ReportAudioError(int code) {
    if (const std::shared_ptr<ICoreHandler> handler = coreHandler.lock()) {
        handler->OnAudioError(code);
    }
}

std::weak_ptr<ICoreHandler> CoreAccess::GetCoreHandler() {
    return coreHandler;
}

std::shared_ptr<Util::IProcessExplorer> CoreAccess::GetProcessExplorer() {
    return processExplorer;
}

std::shared_ptr<ScreenCapture::IMultiScreenCapturer> CoreAccess::GetScreenCapturer() {
    return screenCapturer;
}

std::shared_ptr<Graphics::IGraphicsDriver> CoreAccess::GetGraphicsDriver() {
    return graphicsDriver;
}

std::shared_ptr<AudioCapture::IAudioCapturer> CoreAccess::GetAudioCapturer() {
    return audioCapturer;
}

std::shared_ptr<Core::Config::ICoreConfigProvider> CoreAccess::GetConfiguration() {
    return configuration;
}

std::shared_ptr<Qir::IQirAPI> CoreAccess::GetQirAPI() {
    return lightApi;
}

std::shared_ptr<Util::Executor> CoreAccess::GetExecutor() {
    return executor;
}

std::shared_ptr<Audio::IAudioService> CoreAccess::GetAudioService() {
    return audioService;
}

int CoreAccess::GetAudioServiceStartupCode() {
    return audioServiceStartupCode;
}

}  // namespace Core
