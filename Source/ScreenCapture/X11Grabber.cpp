#include "Source/ScreenCapture/X11Grabber.h"

#include "Source/Graphics/PixelBuffer.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/X11Connection.h"
#include "Source/ScreenCapture/CaptureError.h"

#include <sys/ipc.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace ScreenCapture {
namespace {

// How long a stop lets a grab in flight finish before it cuts the X connection.
constexpr std::chrono::milliseconds kStopGrace{500};
// Grab failures in a row that count as a failed capture rather than a monitor change.
constexpr int kFailuresReported = 2;
// B, G, R 0 and A 255, as a little-endian 32-bit pixel.
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// A System V shared-memory segment mapped into this process; unmapped when the last frame
// buffer that points into it is gone.
struct MappedSegment {
    std::uint8_t* data = nullptr;
    ~MappedSegment() {
        if (data) {
            shmdt(data);
        }
    }
};

bool HasUsablePixelFormat(xcb_connection_t* connection, const xcb_screen_t* screen) {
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

// The zone (display pixels) inside the monitor, in root-window pixels; the whole monitor when
// the zone is empty or lies outside it.
Util::TRect<int> GrabRect(const Util::TRect<int>& monitor, const Util::TRect<int>& zone) {
    if (zone.Width() <= 0 || zone.Height() <= 0) {
        return monitor;
    }
    const Util::TRect<int> rect{std::clamp(monitor.x1 + zone.x1, monitor.x1, monitor.x2),
                                std::clamp(monitor.y1 + zone.y1, monitor.y1, monitor.y2),
                                std::clamp(monitor.x1 + zone.x2, monitor.x1, monitor.x2),
                                std::clamp(monitor.y1 + zone.y2, monitor.y1, monitor.y2)};
    return rect.Width() > 0 && rect.Height() > 0 ? rect : monitor;
}

// The part the two rectangles share; empty (width or height 0 or less) when they do not meet.
Util::TRect<int> Intersection(const Util::TRect<int>& a, const Util::TRect<int>& b) {
    return {std::max(a.x1, b.x1), std::max(a.y1, b.y1), std::min(a.x2, b.x2), std::min(a.y2, b.y2)};
}

}  // namespace

X11Grabber::X11Grabber(std::string displayName) : mDisplayName(std::move(displayName)) {}

X11Grabber::~X11Grabber() {
    Stop();
}

void X11Grabber::SetTimings(const Timings& timings) {
    std::lock_guard<std::mutex> lock(mStateMutex);
    mTimings = timings;
}

void X11Grabber::SetFrameListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(mStateMutex);
    mFrameListener = listener ? std::make_shared<const std::function<void()>>(std::move(listener)) : nullptr;
}

void X11Grabber::Start() {
    std::lock_guard<std::mutex> lock(mStateMutex);
    if (mRunning) {
        return;
    }
    mRunning = true;
    mStopping = false;
    mExited = false;
    mThread = std::thread([this] { Run(); });
}

void X11Grabber::Stop() {
    {
        std::unique_lock<std::mutex> lock(mStateMutex);
        if (!mRunning) {
            return;
        }
        mStopping = true;
        mWake.notify_all();
        if (!mWake.wait_for(lock, kStopGrace, [this] { return mExited; }) && mLiveConnection) {
            // A grab waits on a server that does not answer: end the wait from our side.
            Util::Log("X11CaptureMethod: the X server does not answer; the grab is abandoned\n");
            shutdown(xcb_get_file_descriptor(mLiveConnection), SHUT_RDWR);
        }
    }
    mThread.join();
    std::lock_guard<std::mutex> lock(mStateMutex);
    mRunning = false;
    mStopping = false;
}

bool X11Grabber::IsRunning() const {
    std::lock_guard<std::mutex> lock(mStateMutex);
    return mRunning;
}

void X11Grabber::SetDisplay(const Util::Display& display) {
    std::lock_guard<std::mutex> lock(mStateMutex);
    mDisplay = display;
    ++mRequest.generation;
    mPendingError = 0;  // an error of the display before is not this one's
}

void X11Grabber::SetRequest(const Util::TRect<int>& zone, bool downsize) {
    std::lock_guard<std::mutex> lock(mStateMutex);
    mRequest.zone = zone;
    mRequest.downsize = downsize;
}

void X11Grabber::Reset() {
    std::lock_guard<std::mutex> lock(mStateMutex);
    mReconnect = true;
    ++mRequest.generation;
}

int X11Grabber::TakePendingError() {
    std::lock_guard<std::mutex> lock(mStateMutex);
    const int error = std::exchange(mPendingError, 0);
    if (mGone.reported && mGone.generation == mRequest.generation) {
        if (error == DisplayGone) {
            mGone.taken = true;
        } else if (mGone.taken && !mGone.restarting) {
            // A capture after the one that took the report: the application has handled it and
            // kept this display, so its monitor has the restart time to come back.
            mGone.taken = false;
            mGone.restarting = true;
            mGone.restartFrom = std::chrono::steady_clock::now();
        }
    }
    return error;
}

void X11Grabber::RecordError(int error) {
    std::lock_guard<std::mutex> lock(mStateMutex);
    RecordErrorLocked(error);
}

void X11Grabber::RecordErrorLocked(int error) {
    if (mPendingError == 0 && !mStopping) {
        mPendingError = error;
    }
}

std::shared_ptr<Graphics::PixelBuffer> X11Grabber::TakeNewestFrame() {
    Request current;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        current = mRequest;
    }
    std::lock_guard<std::mutex> lock(mSwapMutex);
    if (mReadyIsNew && mSlots[mReadySlot].madeFor == current) {
        std::swap(mFrontSlot, mReadySlot);
        mReadyIsNew = false;
    }
    const Slot& front = mSlots[mFrontSlot];
    return front.madeFor == current ? front.frame : nullptr;
}

void X11Grabber::Publish(Slot& slot, std::shared_ptr<Graphics::PixelBuffer> frame, const Request& request) {
    slot.frame = std::move(frame);
    slot.madeFor = request;
    {
        std::lock_guard<std::mutex> lock(mSwapMutex);
        std::swap(mWriteSlot, mReadySlot);
        mReadyIsNew = true;
        ++mFramesGrabbed;
    }
    std::shared_ptr<const std::function<void()>> listener;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        listener = mFrameListener;
    }
    if (listener) {
        (*listener)();
    }
}

std::chrono::steady_clock::time_point X11Grabber::NextGrab(std::chrono::steady_clock::time_point started,
                                                           std::chrono::steady_clock::time_point ended,
                                                           std::chrono::milliseconds interval) const {
    // Grabs start on one grid of the steady clock, the same for every grab thread: the displays
    // of a multi-display capture are grabbed at the same moments, so their frames complete a set
    // together. A grab that overran its grid point is followed at once.
    const auto period = std::max(interval, std::chrono::milliseconds(1));
    const auto sinceEpoch = started.time_since_epoch();
    const auto next = started + (period - sinceEpoch % period);
    return std::max(next, ended);
}

bool X11Grabber::PauseUntil(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock<std::mutex> lock(mStateMutex);
    return !mWake.wait_until(lock, deadline, [this] { return mStopping; });
}

void X11Grabber::Run() {
    Util::SetThreadName(nullptr, "X11Capture");
    for (;;) {
        Request request;
        Util::Display display;
        Timings timings;
        bool reconnect = false;
        {
            std::lock_guard<std::mutex> lock(mStateMutex);
            if (mStopping) {
                break;
            }
            request = mRequest;
            display = mDisplay;
            timings = mTimings;
            reconnect = std::exchange(mReconnect, false);
        }
        if (reconnect) {
            Disconnect();
        }
        const auto now = std::chrono::steady_clock::now();
        if (!mConnection && !Connect()) {
            RecordError(CaptureFailed);
            if (!PauseUntil(now + timings.reconnectPause)) {
                break;
            }
            continue;
        }
        GrabOnce(request, display);
        const auto grabbed = std::chrono::steady_clock::now();
        mGrabNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(grabbed - now).count();
        if (!PauseUntil(NextGrab(now, grabbed, timings.grabInterval))) {
            break;
        }
    }
    Disconnect();
    std::lock_guard<std::mutex> lock(mStateMutex);
    mExited = true;
    mWake.notify_all();
}

bool X11Grabber::Connect() {
    xcb_connection_t* connection = Util::ConnectToX11(mDisplayName.empty() ? nullptr : mDisplayName.c_str(), nullptr);
    if (xcb_connection_has_error(connection)) {
        Util::Log("X11CaptureMethod: unable to connect to the X server\n");
        xcb_disconnect(connection);
        return false;
    }
    const xcb_query_extension_reply_t* shm = xcb_get_extension_data(connection, &xcb_shm_id);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const char* refusal = nullptr;
    if (!shm || !shm->present) {
        refusal = "X11CaptureMethod: the X server offers no MIT-SHM\n";
    } else if (!HasUsablePixelFormat(connection, screen)) {
        refusal = "X11CaptureMethod: the root window has no 32-bit little-endian pixel format\n";
    }
    if (refusal) {
        Util::Log("%s", refusal);
        xcb_disconnect(connection);
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        mLiveConnection = connection;
    }
    mConnection = connection;
    mRoot = screen->root;
    mMonitorKnown = false;
    std::string reason;
    if (!mScaler.Attach(mConnection, reason)) {
        Util::Log("X11CaptureMethod: %s; frames are scaled on the CPU\n", reason.c_str());
    }
    return true;
}

void X11Grabber::Disconnect() {
    mScaler.Detach();
    ReleaseSegment(mScratch);
    for (Slot& slot : mSlots) {
        ReleaseSegment(slot.segment);
    }
    if (mConnection) {
        {
            std::lock_guard<std::mutex> lock(mStateMutex);
            mLiveConnection = nullptr;
        }
        xcb_disconnect(mConnection);
        mConnection = nullptr;
    }
    mMonitorKnown = false;
}

void X11Grabber::ConnectionLost() {
    Util::Log("X11CaptureMethod: the connection to the X server was lost\n");
    Disconnect();
    RecordError(CaptureFailed);
}

void X11Grabber::ReleaseSegment(Segment& segment) {
    if (segment.id && mConnection && !xcb_connection_has_error(mConnection)) {
        xcb_shm_detach(mConnection, segment.id);
        xcb_flush(mConnection);
    }
    segment = Segment{};
}

bool X11Grabber::EnsureSegment(Segment& segment, std::size_t bytes) {
    if (segment.id && segment.bytes >= bytes) {
        return true;
    }
    ReleaseSegment(segment);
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
    const std::uint32_t segmentId = xcb_generate_id(mConnection);
    xcb_generic_error_t* error = xcb_request_check(
        mConnection, xcb_shm_attach_checked(mConnection, segmentId, static_cast<std::uint32_t>(id), 0));
    // Marked for removal now: it disappears once the server and this process have detached.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        Util::Log("X11CaptureMethod: the X server refused the shared-memory segment (error %d)\n", error->error_code);
        std::free(error);
        return false;
    }
    segment.id = segmentId;
    segment.data = mapped->data;
    segment.bytes = bytes;
    segment.keeper = std::move(mapped);
    return true;
}

std::shared_ptr<Graphics::PixelBuffer> X11Grabber::SegmentFrame(Segment& segment, int width, int height) {
    if (!segment.frame || segment.frame->Width() != width || segment.frame->Height() != height) {
        std::shared_ptr<void> keeper = segment.keeper;
        segment.frame = Graphics::PixelBuffer::Wrap(segment.data, width, height, static_cast<std::uint32_t>(width) * 4,
                                                    Graphics::PixelFormat::BGRA, [keeper] {});
    }
    return segment.frame;
}

bool X11Grabber::LocateMonitor(const Util::Display& display, Util::TRect<int>& monitor) {
    const auto now = std::chrono::steady_clock::now();
    std::chrono::milliseconds refresh;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        refresh = mTimings.monitorRefresh;
    }
    if (mMonitorKnown && now - mMonitorCheckedAt < refresh) {
        monitor = mMonitor;
        return true;
    }
    ListX11Monitors(mConnection, false, mMonitors);
    mScreen = X11ScreenRect(mConnection);
    if (mMonitors.empty()) {
        return false;
    }
    const bool wholeScreen = display.displayId == 0 && display.bounds.Width() * display.bounds.Height() == 0;
    if (wholeScreen) {
        mMonitor = mScreen;
    } else {
        const auto found = std::find_if(mMonitors.begin(), mMonitors.end(), [&](const X11Monitor& candidate) {
            return display.displayId != 0 ? candidate.id == display.displayId : candidate.bounds == display.bounds;
        });
        if (found == mMonitors.end()) {
            mMonitorKnown = false;
            return false;
        }
        mMonitor = found->bounds;
    }
    mMonitorKnown = true;
    mMonitorCheckedAt = now;
    monitor = mMonitor;
    return true;
}

void X11Grabber::MonitorMissing(const Util::Display& display, std::uint64_t generation) {
    const auto now = std::chrono::steady_clock::now();
    int recorded = None;
    {
        std::lock_guard<std::mutex> lock(mStateMutex);
        if (!mGone.reported) {
            // However long the application takes to answer, nothing is given up meanwhile.
            mGone = Gone{true, false, false, generation, {}};
            recorded = DisplayGone;
        } else if (mGone.restarting && now - mGone.restartFrom > mTimings.restartTimeout) {
            mGone.restarting = false;
            recorded = SourceLost;
        }
        RecordErrorLocked(recorded);
    }
    if (recorded == DisplayGone) {
        Util::Log("X11CaptureMethod: the monitor of display %u went away\n", display.displayId);
    } else if (recorded == SourceLost) {
        Util::Log("Timeout waiting for stream to restart!\n");
    }
}

void X11Grabber::MonitorFound() {
    std::lock_guard<std::mutex> lock(mStateMutex);
    if (mGone.reported && mPendingError == DisplayGone) {
        mPendingError = None;  // back before anyone heard it went
    }
    mGone = Gone{};
}

bool X11Grabber::Grab(std::uint32_t drawable, const Util::TRect<int>& rect, Segment& segment) {
    const std::size_t bytes = static_cast<std::size_t>(rect.Width()) * rect.Height() * 4;
    if (!EnsureSegment(segment, bytes)) {
        RecordError(CaptureFailed);
        return false;
    }
    xcb_generic_error_t* error = nullptr;
    xcb_shm_get_image_reply_t* reply = xcb_shm_get_image_reply(
        mConnection,
        xcb_shm_get_image(mConnection, drawable, static_cast<std::int16_t>(rect.x1), static_cast<std::int16_t>(rect.y1),
                          static_cast<std::uint16_t>(rect.Width()), static_cast<std::uint16_t>(rect.Height()), ~0u,
                          XCB_IMAGE_FORMAT_Z_PIXMAP, segment.id, 0),
        &error);
    std::free(reply);
    if (!error && reply) {
        mConsecutiveFailures = 0;
        return true;
    }
    if (!error) {
        ConnectionLost();
        return false;
    }
    Util::Log("X11CaptureMethod: the grab of %dx%d at %d,%d failed (error %d)\n", rect.Width(), rect.Height(), rect.x1,
              rect.y1, error->error_code);
    std::free(error);
    mMonitorKnown = false;  // the monitors may have changed under us
    if (++mConsecutiveFailures >= kFailuresReported) {
        mConsecutiveFailures = 0;
        RecordError(CaptureFailed);
    }
    return false;
}

bool X11Grabber::GrabScaled(const Util::TRect<int>& rect, int targetWidth, int targetHeight, Segment& segment) {
    std::string reason;
    const std::uint32_t pixmap = mScaler.Scale(rect, targetWidth, targetHeight, reason);
    if (pixmap) {
        const bool grabbed = Grab(pixmap, {0, 0, targetWidth, targetHeight}, segment);
        if (!mConnection) {
            return false;
        }
        if (!mScaler.TakeError(reason) && grabbed) {
            return true;
        }
        if (reason.empty()) {
            reason = "the read of the scaled frame failed";
        }
    }
    Util::Log("X11CaptureMethod: %s; frames are scaled on the CPU\n", reason.c_str());
    mScaler.Detach();
    return false;
}

bool X11Grabber::GrabOnce(const Request& request, const Util::Display& display) {
    if (request.generation != mMonitorGeneration) {
        mMonitorGeneration = request.generation;
        mMonitorKnown = false;
        MonitorFound();  // a display chosen anew is looked for anew
    }
    Util::TRect<int> monitor;
    if (xcb_connection_has_error(mConnection)) {
        ConnectionLost();
        return false;
    }
    if (!LocateMonitor(display, monitor)) {
        if (xcb_connection_has_error(mConnection)) {
            ConnectionLost();
        } else {
            MonitorMissing(display, request.generation);
        }
        return false;
    }

    const Util::TRect<int> rect = GrabRect(monitor, request.zone);
    MonitorFound();
    const Util::TRect<int> visible = Intersection(rect, mScreen);
    const int width = rect.Width();
    const int height = rect.Height();
    int targetWidth = width;
    int targetHeight = height;
    if (request.downsize) {
        FrameDownsizer::TargetSize(width, height, targetWidth, targetHeight);
    }
    const bool scaled = targetWidth != width || targetHeight != height;
    Slot& slot = mSlots[mWriteSlot];  // only this thread moves the write slot
    if (visible != rect) {
        return GrabPartlyVisible(request, rect, visible, targetWidth, targetHeight, slot);
    }
    if (scaled && mScaler.IsAttached()) {
        if (GrabScaled(rect, targetWidth, targetHeight, slot.segment)) {
            Publish(slot, SegmentFrame(slot.segment, targetWidth, targetHeight), request);
            return true;
        }
        if (!mConnection) {
            return false;
        }
    }
    Segment& target = scaled ? mScratch : slot.segment;
    if (!Grab(mRoot, rect, target)) {
        return false;
    }
    if (!scaled) {
        Publish(slot, SegmentFrame(slot.segment, width, height), request);
        return true;
    }
    return PublishDownsized(slot, target.data, width, height, static_cast<std::uint32_t>(width) * 4, targetWidth,
                            targetHeight, request);
}

bool X11Grabber::PublishDownsized(Slot& slot, const std::uint8_t* pixels, int width, int height, std::uint32_t stride,
                                  int targetWidth, int targetHeight, const Request& request) {
    auto frame = slot.downsizer.Downsize(pixels, width, height, stride, targetWidth, targetHeight);
    if (!frame) {
        Util::Log("X11CaptureMethod: a %dx%d grab cannot be scaled to %dx%d\n", width, height, targetWidth,
                  targetHeight);
        RecordError(CaptureFailed);
        return false;
    }
    Publish(slot, std::move(frame), request);
    return true;
}

bool X11Grabber::GrabPartlyVisible(const Request& request, const Util::TRect<int>& rect,
                                   const Util::TRect<int>& visible, int targetWidth, int targetHeight, Slot& slot) {
    // The server refuses a grab that reaches past the root window: the part on the screen (if
    // any) is grabbed and set into a frame of the whole rectangle, black where the screen ends.
    const bool anyVisible = visible.Width() > 0 && visible.Height() > 0;
    if (anyVisible && !Grab(mRoot, visible, mScratch)) {
        return false;
    }
    const int width = rect.Width();
    const int height = rect.Height();
    if (!slot.padded || slot.padded->Width() != width || slot.padded->Height() != height) {
        slot.padded = Graphics::PixelBuffer::Create(width, height, Graphics::PixelFormat::BGRA);
    }
    Graphics::PixelBuffer& frame = *slot.padded;
    const std::size_t rowBytes = static_cast<std::size_t>(visible.Width()) * 4;
    for (int y = 0; y < height; ++y) {
        std::uint32_t* row = reinterpret_cast<std::uint32_t*>(frame.Row(y));
        std::fill(row, row + width, kOpaqueBlack);
        const int sourceRow = rect.y1 + y - visible.y1;
        if (anyVisible && sourceRow >= 0 && sourceRow < visible.Height()) {
            std::memcpy(row + (visible.x1 - rect.x1), mScratch.data + sourceRow * rowBytes, rowBytes);
        }
    }
    if (targetWidth == width && targetHeight == height) {
        Publish(slot, slot.padded, request);
        return true;
    }
    return PublishDownsized(slot, frame.Data(), width, height, frame.Stride(), targetWidth, targetHeight, request);
}

}  // namespace ScreenCapture
