#pragma once

#include "Source/AudioCapture/CaptureError.h"
#include "Source/AudioCapture/IAudioCaptureMethodHandler.h"

#include <memory>

namespace AudioCapture {

// A capture method's link to its handler. The handler is called through its plain pointer while the
// weak one has not expired: taking a strong reference on the server loop's thread or the method's
// worker could make that thread release the handler (the capturer that owns the method) and so destroy
// the method from inside its own callbacks. An owner that is being destroyed stops the method first,
// which waits for a running callback.
class CaptureHandlerLink {
public:
    void Set(std::weak_ptr<IAudioCaptureMethodHandler> handler);
    const std::weak_ptr<IAudioCaptureMethodHandler>& Handler() const { return mHandler; }
    // The handler, or nullptr once it is gone.
    IAudioCaptureMethodHandler* Live() const;
    void ReportError(CaptureError error) const;

private:
    std::weak_ptr<IAudioCaptureMethodHandler> mHandler;
    IAudioCaptureMethodHandler* mHandlerPointer = nullptr;
};

}  // namespace AudioCapture
