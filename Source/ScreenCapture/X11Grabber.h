#pragma once

#include "Source/Platform/Display.h"
#include "Source/Platform/Rect.h"
#include "Source/ScreenCapture/FrameDownsizer.h"
#include "Source/ScreenCapture/X11Monitors.h"
#include "Source/ScreenCapture/X11ServerScaler.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct xcb_connection_t;

namespace Graphics {
class PixelBuffer;
}

namespace ScreenCapture {

// The grab thread of one X11 capture session. While running it grabs the display's monitor
// rectangle (or the requested zone inside it) once per grab interval through MIT-SHM on an X
// connection of its own, has the X server scale it with RENDER when asked to downsize (the CPU
// scales it when the server cannot), and keeps the newest frame in one of three reused buffers:
// the consumer takes the newest finished one without waiting for a grab, and the buffer it holds
// is not written until it takes the next. Only this thread talks to the X server, so the
// connection needs no locking; a stop that finds a grab waiting on a server that does not answer
// shuts the connection's socket down, so no stop waits on the X server.
class X11Grabber {
public:
    struct Timings {
        std::chrono::milliseconds grabInterval{16};      // one grab per interval at most
        std::chrono::milliseconds restartTimeout{5000};  // the wait for a lost monitor that is kept
        std::chrono::milliseconds monitorRefresh{250};   // how often the monitor list is read again
        std::chrono::milliseconds reconnectPause{1000};  // between attempts to reach a lost X server
    };

    // `displayName` names the X server (empty: $DISPLAY).
    explicit X11Grabber(std::string displayName);
    ~X11Grabber();
    X11Grabber(const X11Grabber&) = delete;
    X11Grabber& operator=(const X11Grabber&) = delete;

    // Starts the grab thread (nothing when it runs); Stop ends it and waits for it, closing its
    // X connection.
    void Start();
    void Stop();
    bool IsRunning() const;

    // The display to grab from now on; frames of an earlier display are no longer answered.
    void SetDisplay(const Util::Display& display);
    // Zone in display pixels (empty: the whole display) and downsizing for the frames from now on.
    void SetRequest(const Util::TRect<int>& zone, bool downsize);
    // The next grab connects anew and no earlier frame is answered.
    void Reset();
    void SetTimings(const Timings& timings);
    // Called on the grab thread after every new frame (an empty function ends the calls).
    void SetFrameListener(std::function<void()> listener);

    // The newest frame made for the current display and request (the same one again when
    // nothing newer arrived); null while there is none. The buffer stays untouched until the
    // next call.
    std::shared_ptr<Graphics::PixelBuffer> TakeNewestFrame();
    // The error the grab thread met since the last call (0 when none), once.
    int TakePendingError();
    std::uint64_t FramesGrabbed() const { return mFramesGrabbed.load(); }
    // Wall time the grab thread has spent in grabs (scaling included) so far.
    std::chrono::nanoseconds TimeGrabbing() const { return std::chrono::nanoseconds(mGrabNanoseconds.load()); }

private:
    struct Request {
        Util::TRect<int> zone;
        bool downsize = true;
        std::uint64_t generation = 0;  // display choice and resets
        bool operator==(const Request& other) const {
            return zone == other.zone && downsize == other.downsize && generation == other.generation;
        }
    };
    // A System V shared-memory segment attached to the X server; frames that wrap it keep it mapped.
    struct Segment {
        std::uint32_t id = 0;
        std::uint8_t* data = nullptr;
        std::size_t bytes = 0;
        std::shared_ptr<void> keeper;
        std::shared_ptr<Graphics::PixelBuffer> frame;  // wraps the segment, made again when the size changes
    };
    struct Slot {
        Segment segment;  // frames read as they are (scaled by the server, or full size)
        FrameDownsizer downsizer;
        std::shared_ptr<Graphics::PixelBuffer> padded;  // full-size frames of a rectangle partly off the screen
        std::shared_ptr<Graphics::PixelBuffer> frame;
        Request madeFor;
    };

    void Run();
    // One grab into the write slot; false when nothing was published.
    bool GrabOnce(const Request& request, const Util::Display& display);
    bool Connect();
    void Disconnect();
    void ConnectionLost();
    // The display's monitor is not (or no longer) listed: reported once as gone, then waited for
    // (see Gone).
    void MonitorMissing(const Util::Display& display, std::uint64_t generation);
    void MonitorFound();
    void RecordError(int error);
    void RecordErrorLocked(int error);
    bool EnsureSegment(Segment& segment, std::size_t bytes);
    void ReleaseSegment(Segment& segment);
    std::shared_ptr<Graphics::PixelBuffer> SegmentFrame(Segment& segment, int width, int height);
    bool LocateMonitor(const Util::Display& display, Util::TRect<int>& monitor);
    bool Grab(std::uint32_t drawable, const Util::TRect<int>& rect, Segment& segment);
    bool GrabScaled(const Util::TRect<int>& rect, int targetWidth, int targetHeight, Segment& segment);
    // A rectangle partly off the screen: its visible part, black elsewhere.
    bool GrabPartlyVisible(const Request& request, const Util::TRect<int>& rect, const Util::TRect<int>& visible,
                           int targetWidth, int targetHeight, Slot& slot);
    bool PublishDownsized(Slot& slot, const std::uint8_t* pixels, int width, int height, std::uint32_t stride,
                          int targetWidth, int targetHeight, const Request& request);
    void Publish(Slot& slot, std::shared_ptr<Graphics::PixelBuffer> frame, const Request& request);
    // When the grab after one that started at `started` and ended at `ended` starts.
    std::chrono::steady_clock::time_point NextGrab(std::chrono::steady_clock::time_point started,
                                                   std::chrono::steady_clock::time_point ended,
                                                   std::chrono::milliseconds interval) const;
    // Sleeps until `deadline` or a stop; false on a stop.
    bool PauseUntil(std::chrono::steady_clock::time_point deadline);

    const std::string mDisplayName;

    // Shared with the consumer (under mStateMutex).
    mutable std::mutex mStateMutex;
    std::condition_variable mWake;
    std::thread mThread;
    bool mRunning = false;
    bool mStopping = false;
    bool mExited = false;
    bool mReconnect = false;
    Util::Display mDisplay;
    Request mRequest;
    Timings mTimings;
    int mPendingError = 0;
    // The monitor of the display chosen (in `generation`) went away and was reported as
    // DisplayGone. The application answers a report by choosing the displays there are now;
    // only when a capture after the one that took the report finds the same choice, the
    // monitor is waited for for the restart time, then the source is lost.
    struct Gone {
        bool reported = false;
        bool taken = false;       // a capture took the report
        bool restarting = false;  // the application kept the display: the restart time runs
        std::uint64_t generation = 0;
        std::chrono::steady_clock::time_point restartFrom;
    };
    Gone mGone;
    // Shared, so that the grab thread takes it without copying the function for every frame.
    std::shared_ptr<const std::function<void()>> mFrameListener;
    xcb_connection_t* mLiveConnection = nullptr;  // published for a stop that must cut a hung grab

    // Grab thread only.
    xcb_connection_t* mConnection = nullptr;
    std::uint32_t mRoot = 0;
    X11ServerScaler mScaler;
    Segment mScratch;  // full-size grabs that the CPU scales
    std::vector<X11Monitor> mMonitors;
    Util::TRect<int> mMonitor;
    Util::TRect<int> mScreen;  // the root window as the monitor list was last read
    bool mMonitorKnown = false;
    std::uint64_t mMonitorGeneration = 0;
    std::chrono::steady_clock::time_point mMonitorCheckedAt;
    int mConsecutiveFailures = 0;

    // The three frame buffers (indices under mSwapMutex).
    std::mutex mSwapMutex;
    std::array<Slot, 3> mSlots;
    int mWriteSlot = 0;
    int mReadySlot = 1;
    int mFrontSlot = 2;
    bool mReadyIsNew = false;
    std::atomic<std::uint64_t> mFramesGrabbed{0};
    std::atomic<std::int64_t> mGrabNanoseconds{0};
};

}  // namespace ScreenCapture
