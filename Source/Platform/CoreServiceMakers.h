#pragma once

#include "Source/Platform/ICoreAccess.h"

#include <functional>
#include <memory>
#include <utility>

namespace Qir {
class NetworkMonitor;
}

namespace Core {

// How the service locator makes, pumps and releases the services that other areas own. The
// program entry fills it with those areas' factories; tests fill it with fakes. A maker that is
// not set leaves its service empty.
struct CoreServiceMakers {
    // The graphics driver (PlatformGraphicsDriver::Create).
    std::function<std::shared_ptr<Graphics::IGraphicsDriver>(const std::shared_ptr<ICoreAccess>&)> makeGraphicsDriver;
    // The audio service and its start-up code (PlatformAudioService::Create): the service when
    // the code is 0, an empty pointer otherwise.
    std::function<std::pair<std::shared_ptr<Audio::IAudioService>, int>(ICoreAccess*)> makeAudioService;
    // Stops the audio service when the pointer is not empty (PlatformAudioService::Release).
    std::function<void(const std::shared_ptr<Audio::IAudioService>&)> releaseAudioService;
    // The light API (QirAPI::Create), its shut-down (QirAPI::Release) and its feedback pump
    // (IQirAPI::ProcessFeedback: true when one queued message was delivered).
    std::function<std::shared_ptr<Qir::IQirAPI>(const std::shared_ptr<ICoreAccess>&,
                                                const std::shared_ptr<Qir::NetworkMonitor>&)>
        makeLightApi;
    std::function<void(const std::shared_ptr<Qir::IQirAPI>&)> releaseLightApi;
    std::function<bool(Qir::IQirAPI&)> processNextFeedback;
    // The process explorer.
    std::function<std::shared_ptr<Util::IProcessExplorer>()> makeProcessExplorer;
    // The multi-display screen capturer (MultiScreenCapturer::Create).
    std::function<std::shared_ptr<ScreenCapture::IMultiScreenCapturer>(const std::shared_ptr<ICoreAccess>&)>
        makeScreenCapturer;
    // The audio capturer (AudioCapturer::Create): writes its start code (0 on success) and gives
    // the capturer only when that code is 0.
    std::function<std::shared_ptr<AudioCapture::IAudioCapturer>(const std::shared_ptr<ICoreAccess>&, int& errorCode)>
        makeAudioCapturer;
};

}  // namespace Core
