#include "Source/AudioCapture/CaptureHandlerLink.h"

#include <utility>

namespace AudioCapture {

void CaptureHandlerLink::Set(std::weak_ptr<IAudioCaptureMethodHandler> newHandler) {
    handler = std::move(newHandler);
    handlerPointer = handler.lock().get();
}

IAudioCaptureMethodHandler* CaptureHandlerLink::Live() const {
    return handler.expired() ? nullptr : handlerPointer;
}

void CaptureHandlerLink::ReportError(CaptureError error) const {
    if (auto* receiver = Live()) {
        receiver->OnAudioDataError(error);
    }
}

}  // namespace AudioCapture
