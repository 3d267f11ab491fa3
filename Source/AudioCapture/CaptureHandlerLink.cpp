#include "Source/AudioCapture/CaptureHandlerLink.h"

#include <utility>

namespace AudioCapture {

void CaptureHandlerLink::Set(std::weak_ptr<IAudioCaptureMethodHandler> newHandler) {
    mHandler = std::move(newHandler);
    mHandlerPointer = mHandler.lock().get();
}

IAudioCaptureMethodHandler* CaptureHandlerLink::Live() const {
    return mHandler.expired() ? nullptr : mHandlerPointer;
}

void CaptureHandlerLink::ReportError(CaptureError error) const {
    if (auto* receiver = Live()) {
        receiver->OnAudioDataError(error);
    }
}

}  // namespace AudioCapture
