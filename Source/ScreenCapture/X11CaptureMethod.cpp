#include "Source/ScreenCapture/X11CaptureMethod.h"

#include "Source/Platform/Log.h"
#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/PixelBuffer.h"
#include "Source/ScreenCapture/X11Monitors.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>


namespace ScreenCapture {
namespace {

// A System V shared-memory segment mapped into this process; unmapped when the last frame
// buffer that points into it is gone.
struct MappedSegment {
    std::uint8_t* data = nullptr;
    ~MappedSegment()
    {
        if (data) {
            shmdt(data);
        }
    }
};

bool HasUsablePixelFormat(xcb_connection_t* connection, const xcb_screen_t* screen)
{
    const xcb_setup_t* setup = xcb_get_setup(connection);
    if (setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST) {
        return false;
    }
    for (auto it = xcb_setup_pixmap_formats_iterator(setup); it.rem; xcb_format_next(&it)) {
        if (it.data->depth == screen->root_depth) {
            return it.data->bits_per_pixel == 32;
        }
    }
    return false;
}

}  // namespace

X11CaptureMethod::X11CaptureMethod(std::shared_ptr<Graphics::IGraphicsAPI> graphicsApi, std::string displayName)
    : displayName_(std::move(displayName)), bitmap_(std::make_shared<Graphics::BitmapImage>(std::move(graphicsApi)))
{
}

X11CaptureMethod::~X11CaptureMethod()
{
    Disconnect();
}

void X11CaptureMethod::SetTimings(std::chrono::milliseconds restartTimeout, std::chrono::milliseconds monitorRefresh)
{
    std::lock_guard<std::mutex> lock(mutex_);
    restartTimeout_ = restartTimeout;
    monitorRefresh_ = monitorRefresh;
}

bool X11CaptureMethod::Connect()
{
    connection_ = xcb_connect(displayName_.empty() ? nullptr : displayName_.c_str(), nullptr);
    if (xcb_connection_has_error(connection_)) {
        Util::Log("X11CaptureMethod: unable to connect to the X server\n");
        Disconnect();
        return false;
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection_, &xcb_shm_id);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    if (!shm || !shm->present) {
        Util::Log("X11CaptureMethod: the X server offers no MIT-SHM\n");
        Disconnect();
        return false;
    }
    if (!HasUsablePixelFormat(connection_, screen)) {
        Util::Log("X11CaptureMethod: the root window has no 32-bit little-endian pixel format\n");
        Disconnect();
        return false;
    }
    root_ = screen->root;
    monitorKnown_ = false;
    std::string reason;
    if (!scaler_.Attach(connection_, reason)) {
        Util::Log("X11CaptureMethod: %s; frames are scaled on the CPU\n", reason.c_str());
    }
    return true;
}

void X11CaptureMethod::Disconnect()
{
    scaler_.Detach();
    ReleaseSegment();
    if (connection_) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
    }
    monitorKnown_ = false;
}

void X11CaptureMethod::ReleaseSegment()
{
    if (segment_ && connection_ && !xcb_connection_has_error(connection_)) {
        xcb_shm_detach(connection_, segment_);
        xcb_flush(connection_);
    }
    segment_ = 0;
    segmentData_ = nullptr;
    segmentBytes_ = 0;
    segmentKeeper_.reset();
    segmentFrame_.reset();
}

bool X11CaptureMethod::EnsureSegment(std::size_t bytes)
{
    if (segment_ && segmentBytes_ >= bytes) {
        return true;
    }
    ReleaseSegment();
    const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (id < 0) {
        Util::Log("X11CaptureMethod: unable to create a shared-memory segment of %zu bytes\n", bytes);
        return false;
    }
    auto mapped = std::make_shared<MappedSegment>();
    void* address = shmat(id, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        Util::Log("X11CaptureMethod: unable to map a shared-memory segment\n");
        return false;
    }
    mapped->data = static_cast<std::uint8_t*>(address);
    const std::uint32_t segment = xcb_generate_id(connection_);
    xcb_generic_error_t* error =
        xcb_request_check(connection_, xcb_shm_attach_checked(connection_, segment, static_cast<std::uint32_t>(id), 0));
    // Marked for removal now: it disappears once the server and this process have detached.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        Util::Log("X11CaptureMethod: the X server refused the shared-memory segment (error %d)\n", error->error_code);
        std::free(error);
        return false;
    }
    segment_ = segment;
    segmentData_ = mapped->data;
    segmentBytes_ = bytes;
    segmentKeeper_ = std::move(mapped);
    return true;
}

bool X11CaptureMethod::LocateMonitor(Util::TRect<int>& monitor)
{
    const auto now = std::chrono::steady_clock::now();
    if (monitorKnown_ && now - monitorCheckedAt_ < monitorRefresh_) {
        monitor = monitor_;
        return true;
    }
    ListX11Monitors(connection_, false, monitors_);
    const auto& monitors = monitors_;
    if (monitors.empty()) {
        return false;
    }
    const X11Monitor* found = nullptr;
    const bool wholeScreen = display_.displayId == 0 && display_.bounds.Width() * display_.bounds.Height() == 0;
    if (wholeScreen) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
        monitor_ = {0, 0, screen->width_in_pixels, screen->height_in_pixels};
    } else {
        for (const auto& candidate : monitors) {
            if (display_.displayId != 0 ? candidate.id == display_.displayId : candidate.bounds == display_.bounds) {
                found = &candidate;
                break;
            }
        }
        if (!found) {
            monitorKnown_ = false;
            return false;
        }
        monitor_ = found->bounds;
    }
    monitorKnown_ = true;
    monitorCheckedAt_ = now;
    monitor = monitor_;
    return true;
}

std::shared_ptr<Graphics::IBitmap> X11CaptureMethod::NoFrame(int& error)
{
    if (xcb_connection_has_error(connection_)) {
        Util::Log("X11CaptureMethod: the connection to the X server was lost\n");
        Disconnect();
        error = CaptureFailed;
        return nullptr;
    }
    const auto now = std::chrono::steady_clock::now();
    if (!restarting_) {
        Util::Log("X11CaptureMethod: the monitor of display %u went away\n", display_.displayId);
        restarting_ = true;
        restartTime_ = now;
        return nullptr;
    }
    if (now - restartTime_ > restartTimeout_) {
        Util::Log("Timeout waiting for stream to restart!\n");
        restarting_ = false;
        error = SourceLost;
    }
    return nullptr;
}

bool X11CaptureMethod::Grab(std::uint32_t drawable, const Util::TRect<int>& rect)
{
    const std::size_t bytes = static_cast<std::size_t>(rect.Width()) * rect.Height() * 4;
    if (!EnsureSegment(bytes)) {
        return false;
    }
    xcb_generic_error_t* error = nullptr;
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
        connection_,
        xcb_shm_get_image(connection_, drawable, static_cast<std::int16_t>(rect.x1), static_cast<std::int16_t>(rect.y1),
                          static_cast<std::uint16_t>(rect.Width()), static_cast<std::uint16_t>(rect.Height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment_, 0),
        &error);
    std::free(reply);
    if (error || !reply) {
        if (error) {
            Util::Log("X11CaptureMethod: the grab of %dx%d at %d,%d failed (error %d)\n", rect.Width(), rect.Height(),
                   rect.x1, rect.y1, error->error_code);
            std::free(error);
            monitorKnown_ = false;  // the monitors may have changed under us
        } else {
            Util::Log("X11CaptureMethod: the connection to the X server was lost\n");
            Disconnect();
        }
        return false;
    }
    return true;
}

bool X11CaptureMethod::GrabScaled(const Util::TRect<int>& rect, int targetWidth, int targetHeight)
{
    std::string reason;
    const std::uint32_t pixmap = scaler_.Scale(rect, targetWidth, targetHeight, reason);
    if (pixmap) {
        const bool grabbed = Grab(pixmap, {0, 0, targetWidth, targetHeight});
        if (!connection_) {
            return false;
        }
        if (!scaler_.TakeError(reason) && grabbed) {
            return true;
        }
        if (reason.empty()) {
            reason = "the read of the scaled frame failed";
        }
    }
    Util::Log("X11CaptureMethod: %s; frames are scaled on the CPU\n", reason.c_str());
    scaler_.Detach();
    return false;
}

std::shared_ptr<Graphics::PixelBuffer> X11CaptureMethod::SegmentFrame(int width, int height)
{
    if (!segmentFrame_ || segmentFrame_->Width() != width || segmentFrame_->Height() != height) {
        std::shared_ptr<void> keeper = segmentKeeper_;
        segmentFrame_ = Graphics::PixelBuffer::Wrap(segmentData_, width, height, static_cast<std::uint32_t>(width) * 4,
                                                    Graphics::PixelFormat::BGRA, [keeper] {});
    }
    return segmentFrame_;
}

std::shared_ptr<Graphics::IBitmap> X11CaptureMethod::Capture(int& error, Util::TRect<int> zone, bool downsize)
{
    std::lock_guard<std::mutex> lock(mutex_);
    error = None;
    if (!connection_ && !Connect()) {
        error = CaptureFailed;
        return nullptr;
    }
    Util::TRect<int> monitor;
    if (xcb_connection_has_error(connection_) || !LocateMonitor(monitor)) {
        return NoFrame(error);
    }
    restarting_ = false;

    Util::TRect<int> rect = monitor;
    if (zone.Width() > 0 && zone.Height() > 0) {
        rect = {std::clamp(monitor.x1 + zone.x1, monitor.x1, monitor.x2),
                std::clamp(monitor.y1 + zone.y1, monitor.y1, monitor.y2),
                std::clamp(monitor.x1 + zone.x2, monitor.x1, monitor.x2),
                std::clamp(monitor.y1 + zone.y2, monitor.y1, monitor.y2)};
        if (rect.Width() <= 0 || rect.Height() <= 0) {
            rect = monitor;
        }
    }
    const int width = rect.Width();
    const int height = rect.Height();
    int targetWidth = width;
    int targetHeight = height;
    if (downsize) {
        FrameDownsizer::TargetSize(width, height, targetWidth, targetHeight);
    }
    const bool scaled = targetWidth != width || targetHeight != height;
    if (scaled && scaler_.IsAttached()) {
        if (GrabScaled(rect, targetWidth, targetHeight)) {
            bitmap_->SetPixelBuffer(SegmentFrame(targetWidth, targetHeight));
            return bitmap_->IsValid() ? bitmap_ : nullptr;
        }
        if (!connection_) {
            error = CaptureFailed;
            return nullptr;
        }
    }
    if (!Grab(root_, rect)) {
        error = CaptureFailed;
        return nullptr;
    }
    if (scaled) {
        auto frame = downsizer_.Downsize(segmentData_, width, height, static_cast<std::uint32_t>(width) * 4,
                                         targetWidth, targetHeight);
        if (!frame) {
            Util::Log("X11CaptureMethod: a %dx%d grab cannot be scaled to %dx%d\n", width, height, targetWidth,
                      targetHeight);
            error = CaptureFailed;
            return nullptr;
        }
        bitmap_->SetPixelBuffer(std::move(frame));
    } else {
        bitmap_->SetPixelBuffer(SegmentFrame(width, height));
    }
    return bitmap_->IsValid() ? bitmap_ : nullptr;
}

CaptureError X11CaptureMethod::SetDisplay(const Util::Display& display)
{
    std::lock_guard<std::mutex> lock(mutex_);
    display_ = display;
    monitorKnown_ = false;
    restarting_ = false;
    return None;
}

double X11CaptureMethod::GetCaptureRate()
{
    return 0.0;
}

bool X11CaptureMethod::IsAsynchronous()
{
    return false;
}

void X11CaptureMethod::Start()
{
    std::lock_guard<std::mutex> lock(mutex_);
    restarting_ = false;
    if (!connection_) {
        Connect();
    }
}

void X11CaptureMethod::Stop()
{
    std::lock_guard<std::mutex> lock(mutex_);
    restarting_ = false;
}

void X11CaptureMethod::Reset()
{
    std::lock_guard<std::mutex> lock(mutex_);
    restarting_ = false;
    Disconnect();
}

}  // namespace ScreenCapture
