#include "Source/ScreenCapture/PipeWireCaptureMethod.h"

#include "Source/Platform/Log.h"
#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/PixelBuffer.h"
#include "Source/ScreenCapture/PipeWireConnection.h"
#include "Source/ScreenCapture/PipeWireStream.h"
#include "Source/ScreenCapture/ScreenCastSession.h"


namespace ScreenCapture {

PipeWireCaptureMethod::PipeWireCaptureMethod(std::shared_ptr<Graphics::IGraphicsAPI> graphicsApi,
                                             std::shared_ptr<ScreenCastSession> session)
    : session_(std::move(session)), bitmap_(std::make_shared<Graphics::BitmapImage>(std::move(graphicsApi)))
{
}

PipeWireCaptureMethod::~PipeWireCaptureMethod() = default;

void PipeWireCaptureMethod::SetTimeouts(std::chrono::milliseconds portalWait, std::chrono::milliseconds restartTimeout)
{
    portalWait_ = portalWait;
    restartTimeout_ = restartTimeout;
}

CaptureError PipeWireCaptureMethod::SetDisplay(const Util::Display& display)
{
    if (displayChosen_ && display.displayId == display_.displayId && display.bounds == display_.bounds) {
        return None;
    }
    display_ = display;
    stream_.reset();
    streamErrorReported_ = false;
    session_->Request();
    // The session is set up without the user; only a portal that does not answer times out here.
    if (!session_->WaitUntilAsked(portalWait_)) {
        Util::Log("Timeout trying to set display to capture! Screen capture not available\n");
        return DisplayTimeout;
    }
    displayChosen_ = true;
    return None;
}

double PipeWireCaptureMethod::GetCaptureRate()
{
    return 0.0;
}

bool PipeWireCaptureMethod::IsAsynchronous()
{
    // The stream produces frames by itself: the capturer needs no polling thread.
    return true;
}

bool PipeWireCaptureMethod::SetFrameListener(std::function<void()> listener)
{
    frameListener_ = listener ? std::make_shared<const std::function<void()>>(std::move(listener)) : nullptr;
    if (stream_) {
        stream_->SetFrameListener(frameListener_);
    }
    return true;
}

void PipeWireCaptureMethod::Start()
{
    restarting_ = false;
    started_ = true;
    session_->Request();
    // The user may still be looking at the permission dialog: the answer then comes later and
    // surfaces at a capture.
    if (!session_->WaitForAnswer(portalWait_)) {
        Util::Log("Timeout trying to start screen capture!\n");
        return;
    }
    EnsureStream();
}

void PipeWireCaptureMethod::Stop()
{
    restarting_ = false;
    started_ = false;
    stream_.reset();
}

void PipeWireCaptureMethod::Reset()
{
    restarting_ = false;
    stream_.reset();
    streamErrorReported_ = false;
    displayChosen_ = false;
}

ScreenCastStreamInfo PipeWireCaptureMethod::ChooseStream(const std::vector<ScreenCastStreamInfo>& streams) const
{
    const auto& bounds = display_.bounds;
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
    if (streams.size() > 1 || display_.bounds.Width() > 0) {
        Util::Log("PipeWireCaptureMethod: unable to find display with id %u, using default display instead.\n",
               display_.displayId);
    }
    return streams.front();
}

void PipeWireCaptureMethod::EnsureStream()
{
    if (stream_ || !started_ || session_->GetState() != ScreenCastSession::State::Granted) {
        return;
    }
    session_->PersistRestoreToken();
    const auto streams = session_->Streams();
    auto connection = session_->Connection();
    if (streams.empty() || !connection) {
        return;
    }
    const ScreenCastStreamInfo chosen = ChooseStream(streams);
    stream_ = std::make_unique<PipeWireStream>(connection, chosen.nodeId);
    stream_->SetFrameListener(frameListener_);
    streamErrorReported_ = false;
    stream_->Connect();
}

int PipeWireCaptureMethod::TakePendingError()
{
    const auto state = session_->GetState();
    const auto generation = session_->Generation();
    const bool ended = state == ScreenCastSession::State::Refused || state == ScreenCastSession::State::Failed ||
                       state == ScreenCastSession::State::Closed;
    if (ended && generation != reportedGeneration_) {
        reportedGeneration_ = generation;
        stream_.reset();
        const std::string message = session_->Message();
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
    if (stream_ && !streamErrorReported_) {
        switch (stream_->GetState()) {
        case PipeWireStream::State::SourceLost:
            streamErrorReported_ = true;
            Util::Log("PipeWireCaptureMethod: stream stopped: the monitor of display %u went away\n", display_.displayId);
            return SourceLost;
        case PipeWireStream::State::Failed:
            Util::Log("PipeWireCaptureMethod: stream stopped: the PipeWire stream of display %u failed\n",
                   display_.displayId);
            stream_.reset();
            return CaptureFailed;
        default:
            break;
        }
    }
    return None;
}

Util::TRect<int> PipeWireCaptureMethod::StreamZone(const Util::TRect<int>& zone) const
{
    int videoWidth = 0, videoHeight = 0;
    stream_->GetVideoSize(videoWidth, videoHeight);
    const int displayWidth = display_.bounds.Width();
    const int displayHeight = display_.bounds.Height();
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

std::shared_ptr<Graphics::IBitmap> PipeWireCaptureMethod::Capture(int& error, Util::TRect<int> zone, bool downsize)
{
    error = None;
    const int pending = TakePendingError();
    if (pending == SourceLost) {
        // The display went away: the capturer re-delivers its previous frame while we wait.
        restarting_ = true;
        restartTime_ = std::chrono::steady_clock::now();
        return nullptr;
    }
    if (pending != None) {
        error = pending;
        return nullptr;
    }
    if (restarting_) {
        if (stream_ && stream_->GetState() == PipeWireStream::State::Streaming) {
            restarting_ = false;
        } else if (std::chrono::steady_clock::now() - restartTime_ > restartTimeout_) {
            Util::Log("Timeout waiting for stream to restart!\n");
            restarting_ = false;
            error = SourceLost;
            return nullptr;
        }
    }
    EnsureStream();
    std::shared_ptr<Graphics::PixelBuffer> frame;
    if (stream_) {
        stream_->SetRequest(StreamZone(zone), downsize);
        frame = stream_->TakeNewestFrame();
    }
    if (!frame) {
        Util::Log("No capture buffer produced for screen %u %ux%u\n", display_.displayId,
               static_cast<unsigned>(display_.bounds.Width()), static_cast<unsigned>(display_.bounds.Height()));
    } else {
        bitmap_->SetPixelBuffer(std::move(frame));
    }
    if (!bitmap_->IsValid()) {
        return nullptr;
    }
    bitmap_->ResetView();
    return bitmap_;
}

}  // namespace ScreenCapture
