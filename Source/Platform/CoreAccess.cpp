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

CoreAccess::CoreAccess(CoreServiceMakers makers) : mMakers(std::move(makers)) {}

CoreAccess::~CoreAccess() = default;

void CoreAccess::PreInit(const std::shared_ptr<ICoreHandler>& handler,
                         const std::shared_ptr<Core::Config::ICoreConfigProvider>& configurationProvider) {
    mCoreHandler = handler;
    const std::shared_ptr<CoreAccess> self = shared_from_this();

    mExecutor = std::make_shared<Util::Executor>();
    mConfiguration = configurationProvider;

    Util::Log("Initializing graphics...\n");
    if (mMakers.makeGraphicsDriver) {
        mGraphicsDriver = mMakers.makeGraphicsDriver(self);
    }

    Util::Log("Initializing audio...\n");
    if (mMakers.makeAudioService) {
        auto [service, code] = mMakers.makeAudioService(this);
        mAudioService = std::move(service);
        audioServiceStartupCode = code;
    }
}

bool CoreAccess::Init(const std::shared_ptr<Qir::NetworkMonitor>& networkMonitor) {
    const std::shared_ptr<CoreAccess> self = shared_from_this();

    if (mMakers.makeLightApi) {
        mLightApi = mMakers.makeLightApi(self, networkMonitor);
    }
    if (mMakers.makeProcessExplorer) {
        mProcessExplorer = mMakers.makeProcessExplorer();
    }
    if (mMakers.makeScreenCapturer) {
        mScreenCapturer = mMakers.makeScreenCapturer(self);
    }

    if (!mAudioService) {
        ReportAudioError(audioServiceStartupCode == 1 ? audioErrorWrongDriver : audioErrorNoService);
        return false;
    }
    int code = audioErrorNoService;
    if (mMakers.makeAudioCapturer) {
        code = 0;
        std::shared_ptr<AudioCapture::IAudioCapturer> capturer = mMakers.makeAudioCapturer(self, code);
        mAudioCapturer = code == 0 ? std::move(capturer) : nullptr;
    }
    if (code != 0) {
        ReportAudioError(code);
        return false;
    }
    return true;
}

void CoreAccess::UnInit() {
    const std::shared_ptr<Qir::IQirAPI> lightApiCopy = mLightApi;
    if (mMakers.releaseLightApi) {
        mMakers.releaseLightApi(lightApiCopy);
    }
    const std::shared_ptr<Audio::IAudioService> audioServiceCopy = mAudioService;
    if (mMakers.releaseAudioService && audioServiceCopy) {
        mMakers.releaseAudioService(audioServiceCopy);
    }
}

void CoreAccess::Update() {
    if (mLightApi && mMakers.processNextFeedback) {
        while (mMakers.processNextFeedback(*mLightApi)) {
        }
    }
    if (mExecutor) {
        mExecutor->RunMainThreadTasks();
    }
}

void CoreAccess::ReportAudioError(int code) {
    if (const std::shared_ptr<ICoreHandler> handler = mCoreHandler.lock()) {
        handler->OnAudioError(code);
    }
}

std::weak_ptr<ICoreHandler> CoreAccess::GetCoreHandler() {
    return mCoreHandler;
}

std::shared_ptr<Util::IProcessExplorer> CoreAccess::GetProcessExplorer() {
    return mProcessExplorer;
}

std::shared_ptr<ScreenCapture::IMultiScreenCapturer> CoreAccess::GetScreenCapturer() {
    return mScreenCapturer;
}

std::shared_ptr<Graphics::IGraphicsDriver> CoreAccess::GetGraphicsDriver() {
    return mGraphicsDriver;
}

std::shared_ptr<AudioCapture::IAudioCapturer> CoreAccess::GetAudioCapturer() {
    return mAudioCapturer;
}

std::shared_ptr<Core::Config::ICoreConfigProvider> CoreAccess::GetConfiguration() {
    return mConfiguration;
}

std::shared_ptr<Qir::IQirAPI> CoreAccess::GetQirAPI() {
    return mLightApi;
}

std::shared_ptr<Util::Executor> CoreAccess::GetExecutor() {
    return mExecutor;
}

std::shared_ptr<Audio::IAudioService> CoreAccess::GetAudioService() {
    return mAudioService;
}

int CoreAccess::GetAudioServiceStartupCode() {
    return audioServiceStartupCode;
}

}  // namespace Core
