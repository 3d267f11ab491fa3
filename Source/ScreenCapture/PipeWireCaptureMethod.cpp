#include "Source/ScreenCapture/PipeWireCaptureMethod.h"

#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/PixelBuffer.h"
#include "Source/Platform/Log.h"
#include "Source/ScreenCapture/PipeWireConnection.h"
#include "Source/ScreenCapture/PipeWireStream.h"
#include "Source/ScreenCapture/ScreenCastSession.h"

namespace ScreenCapture {

PipeWireCaptureMethod::PipeWireCaptureMethod(std::shared_ptr<Graphics::IGraphicsAPI> graphicsApi,
                                             std::shared_ptr<ScreenCastSession> session)
    : mSession(std::move(session)), mBitmap(std::make_shared<Graphics::BitmapImage>(std::move(graphicsApi))) {}

PipeWireCaptureMethod::~PipeWireCaptureMethod() = default;

void PipeWireCaptureMethod::SetTimeouts(std::chrono::milliseconds portalWait,
                                        std::chrono::milliseconds restartTimeout) {
    mPortalWait = portalWait;
    mRestartTimeout = restartTimeout;
}

CaptureError PipeWireCaptureMethod::SetDisplay(const Util::Display& display) {
    if (mDisplayChosen && display.displayId == mDisplay.displayId && display.bounds == mDisplay.bounds) {
        return None;
    }
    mDisplay = display;
    mStream.reset();
    mStreamErrorReported = false;
    mSession->Request();
    // The session is set up without the user; only a portal that does not answer times out here.
    if (!mSession->WaitUntilAsked(mPortalWait)) {
        Util::Log("Timeout trying to set display to capture! Screen capture not available\n");
        return DisplayTimeout;
    }
    mDisplayChosen = true;
    return None;
}

double PipeWireCaptureMethod::GetCaptureRate() {
    return 0.0;
}

bool PipeWireCaptureMethod::IsAsynchronous() {
    // The stream produces frames by itself: the capturer needs no polling thread.
    return true;
}

bool PipeWireCaptureMethod::SetFrameListener(std::function<void()> listener) {
    mFrameListener = listener ? std::make_shared<const std::function<void()>>(std::move(listener)) : nullptr;
    if (mStream) {
        mStream->SetFrameListener(mFrameListener);
    }
    return true;
}

void PipeWireCaptureMethod::SetFrameInterval(std::chrono::milliseconds interval) {
    if (interval == mFrameInterval) {
        return;
    }
    mFrameInterval = interval;
    // The rate is part of the stream's format: a running stream is linked again with the new one.
    if (mStream) {
        mStream.reset();
        EnsureStream();
    }
}

void PipeWireCaptureMethod::Start() {
    mRestarting = false;
    mStarted = true;
    mSession->Request();
    // The user may still be looking at the permission dialog: the answer then comes later and
    // surfaces at a capture.
    if (!mSession->WaitForAnswer(mPortalWait)) {
        Util::Log("Timeout trying to start screen capture!\n");
        return;
    }
    EnsureStream();
}

void PipeWireCaptureMethod::Stop() {
    mRestarting = false;
    mStarted = false;
    mStream.reset();
}

void PipeWireCaptureMethod::Reset() {
    mRestarting = false;
    mStream.reset();
    mStreamErrorReported = false;
    mDisplayChosen = false;
}

ScreenCastStreamInfo PipeWireCaptureMethod::ChooseStream(const std::vector<ScreenCastStreamInfo>& streams) const {
    const auto& bounds = mDisplay.bounds;
    for (const auto& stream : streams) {
        if (stream.hasPosition && stream.hasSize && stream.x == bounds.x1 && stream.y == bounds.y1 &&
            stream.width == bounds.Width() && stream.height == bounds.Height()) {
            return stream;
        }
    }
    // Scaled desktops report logical sizes: the position alone still names the monitor.
    for (const auto& stream : streams) {
        if (stream.hasPosition && stream.x == bounds.x1 && stream.y == bounds.y1) {
            return stream;
        }
    }
    if (streams.size() > 1 || mDisplay.bounds.Width() > 0) {
        Util::Log("PipeWireCaptureMethod: unable to find display with id %u, using default display instead.\n",
                  mDisplay.displayId);
    }
    return streams.front();
}

void PipeWireCaptureMethod::EnsureStream() {
    if (mStream || !mStarted || mSession->GetState() != ScreenCastSession::State::Granted) {
        return;
    }
    mSession->PersistRestoreToken();
    const auto streams = mSession->Streams();
    auto connection = mSession->Connection();
    if (streams.empty() || !connection) {
        return;
    }
    const ScreenCastStreamInfo chosen = ChooseStream(streams);
    mStream = std::make_unique<PipeWireStream>(connection, chosen.nodeId);
    if (mFrameInterval.count() > 0) {
        mStream->SetMaxFrameRate(1000, static_cast<std::uint32_t>(mFrameInterval.count()));
    }
    mStream->SetFrameListener(mFrameListener);
    mStreamErrorReported = false;
    mStream->Connect();
}

int PipeWireCaptureMethod::TakePendingError() {
    const auto state = mSession->GetState();
    const auto generation = mSession->Generation();
    const bool ended = state == ScreenCastSession::State::Refused || state == ScreenCastSession::State::Failed ||
                       state == ScreenCastSession::State::Closed;
    if (ended && generation != mReportedGeneration) {
        mReportedGeneration = generation;
        mStream.reset();
        const std::string message = mSession->Message();
        switch (state) {
        case ScreenCastSession::State::Refused:
            Util::Log("PipeWireCaptureMethod: screen capture is not permitted: %s\n", message.c_str());
            return NotPermitted;
        case ScreenCastSession::State::Closed:
            Util::Log("PipeWireCaptureMethod: stream stopped: %s\n", message.c_str());
            return StoppedByUser;
        default:
            Util::Log("PipeWireCaptureMethod: screen capture failed: %s\n", message.c_str());
            return CaptureFailed;
        }
    }
    if (mStream && !mStreamErrorReported) {
        switch (mStream->GetState()) {
        case PipeWireStream::State::SourceLost:
            mStreamErrorReported = true;
            Util::Log("PipeWireCaptureMethod: stream stopped: the monitor of display %u went away\n",
                      mDisplay.displayId);
            return SourceLost;
        case PipeWireStream::State::Failed:
            Util::Log("PipeWireCaptureMethod: stream stopped: the PipeWire stream of display %u failed\n",
                      mDisplay.displayId);
            mStream.reset();
            return CaptureFailed;
        default:
            break;
        }
    }
    return None;
}

Util::TRect<int> PipeWireCaptureMethod::StreamZone(const Util::TRect<int>& zone) const {
    int videoWidth = 0, videoHeight = 0;
    mStream->GetVideoSize(videoWidth, videoHeight);
    const int displayWidth = mDisplay.bounds.Width();
    const int displayHeight = mDisplay.bounds.Height();
    if (zone.Width() <= 0 || zone.Height() <= 0 || displayWidth <= 0 || displayHeight <= 0 || videoWidth <= 0 ||
        (videoWidth == displayWidth && videoHeight == displayHeight)) {
        return zone;
    }
    // The stream may carry the monitor at another scale than the display list reports.
    auto scale = [](int value, int to, int from) {
        return static_cast<int>(static_cast<long long>(value) * to / from);
    };
    return {scale(zone.x1, videoWidth, displayWidth), scale(zone.y1, videoHeight, displayHeight),
            scale(zone.x2, videoWidth, displayWidth), scale(zone.y2, videoHeight, displayHeight)};
}

std::shared_ptr<Graphics::IBitmap> PipeWireCaptureMethod::Capture(int& error, Util::TRect<int> zone,
                                                                  bool /*downsize*/) {
    error = None;
    const int pending = TakePendingError();
    if (pending == SourceLost) {
        // The display went away: the capturer re-delivers its previous frame while we wait.
        mRestarting = true;
        mRestartTime = std::chrono::steady_clock::now();
        return nullptr;
    }
    if (pending != None) {
        error = pending;
        return nullptr;
    }
    if (mRestarting) {
        if (mStream && mStream->GetState() == PipeWireStream::State::Streaming) {
            mRestarting = false;
        } else if (std::chrono::steady_clock::now() - mRestartTime > mRestartTimeout) {
            Util::Log("Timeout waiting for stream to restart!\n");
            mRestarting = false;
            error = SourceLost;
            return nullptr;
        }
    }
    EnsureStream();
    std::shared_ptr<Graphics::PixelBuffer> frame;
    if (mStream) {
        mStream->SetZone(StreamZone(zone));
        frame = mStream->TakeNewestFrame();
    }
    if (!frame) {
        Util::Log("No capture buffer produced for screen %u %ux%u\n", mDisplay.displayId,
                  static_cast<unsigned>(mDisplay.bounds.Width()), static_cast<unsigned>(mDisplay.bounds.Height()));
    } else {
        mBitmap->SetPixelBuffer(std::move(frame));
    }
    if (!mBitmap->IsValid()) {
        return nullptr;
    }
    mBitmap->ResetView();
    return mBitmap;
}

}  // namespace ScreenCapture
