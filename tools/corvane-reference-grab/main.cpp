// corvane-reference-grab [--interval-ms N] [--seconds S] [--whole-screen]
//
// Grabs every RandR monitor of $DISPLAY (or the whole screen) every N ms (default 16) on absolute
// deadlines, the way the program's X11 capture does, but with nothing around it: the rectangle is
// scaled down inside the server with RENDER to the program's shrunk-frame size and read through
// an MIT-SHM segment, nothing is analysed. Runs S seconds (0, the default: until SIGTERM), then
// prints "grabs <count> late <count of deadlines missed by more than one interval>".
#include "Source/ScreenCapture/FrameDownsizer.h"
#include "Source/ScreenCapture/X11Monitors.h"
#include "Source/ScreenCapture/X11ServerScaler.h"

#include <xcb/shm.h>
#include <xcb/xcb.h>

#include <signal.h>
#include <sys/ipc.h>
#include <sys/shm.h>
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

volatile sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

bool ParseWholeNumber(const char* text, long minimum, long& out) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != '\0' || value < minimum || value > 1000000) {
        return false;
    }
    out = value;
    return true;
}

// One shared-memory segment attached to the server, large enough for the biggest shrunk frame.
class SharedSegment {
public:
    SharedSegment(xcb_connection_t* connection, std::size_t bytes) : mConnection(connection) {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        if (id < 0) {
            return;
        }
        mData = shmat(id, nullptr, 0);
        segment_ = xcb_generate_id(connection);
        xcb_generic_error_t* error = xcb_request_check(connection, xcb_shm_attach_checked(connection, segment_, id, 0));
        shmctl(id, IPC_RMID, nullptr);
        if (error || mData == reinterpret_cast<void*>(-1)) {
            std::free(error);
            segment_ = 0;
        }
    }
    ~SharedSegment() {
        if (segment_) {
            xcb_shm_detach(mConnection, segment_);
            xcb_flush(mConnection);
        }
        if (mData && mData != reinterpret_cast<void*>(-1)) {
            shmdt(mData);
        }
    }
    bool Valid() const { return segment_ != 0; }
    std::uint32_t Id() const { return segment_; }

private:
    xcb_connection_t* mConnection;
    void* mData = nullptr;
    std::uint32_t segment_ = 0;
};

struct Target {
    Util::TRect<int> rect;
    int width = 0;
    int height = 0;
    ScreenCapture::X11ServerScaler scaler;
};

std::int64_t Microseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1000000 + time.tv_nsec / 1000;
}

timespec Advance(timespec time, long milliseconds) {
    time.tv_nsec += milliseconds * 1000000L;
    time.tv_sec += time.tv_nsec / 1000000000L;
    time.tv_nsec %= 1000000000L;
    return time;
}

bool GrabOnce(xcb_connection_t* connection, Target& target, const SharedSegment& segment) {
    std::string reason;
    const std::uint32_t pixmap = target.scaler.Scale(target.rect, target.width, target.height, reason);
    if (!pixmap) {
        std::fprintf(stderr, "corvane-reference-grab: %s\n", reason.c_str());
        return false;
    }
    xcb_generic_error_t* error = nullptr;
    free(xcb_shm_get_image_reply(
        connection,
        xcb_shm_get_image(connection, pixmap, 0, 0, static_cast<std::uint16_t>(target.width),
                          static_cast<std::uint16_t>(target.height), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, segment.Id(), 0),
        &error));
    if (error || target.scaler.TakeError(reason)) {
        std::free(error);
        std::fprintf(stderr, "corvane-reference-grab: the grab failed %s\n", reason.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    long interval = 16;
    long seconds = 0;
    bool wholeScreen = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--interval-ms") == 0 && i + 1 < argc && ParseWholeNumber(argv[i + 1], 1, interval)) {
            ++i;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc &&
                   ParseWholeNumber(argv[i + 1], 0, seconds)) {
            ++i;
        } else if (std::strcmp(argv[i], "--whole-screen") == 0) {
            wholeScreen = true;
        } else {
            std::fprintf(stderr, "usage: corvane-reference-grab [--interval-ms N] [--seconds S] [--whole-screen]\n");
            return 2;
        }
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "corvane-reference-grab: cannot open the display\n");
        return 1;
    }
    signal(SIGTERM, RequestStop);
    signal(SIGINT, RequestStop);

    std::vector<Util::TRect<int>> rects;
    if (!wholeScreen) {
        for (const auto& monitor : ScreenCapture::ListX11Monitors(connection, false)) {
            rects.push_back(monitor.bounds);
        }
    }
    if (rects.empty()) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        rects.push_back({0, 0, screen->width_in_pixels, screen->height_in_pixels});
    }
    std::vector<Target> targets(rects.size());
    std::size_t largest = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        Target& target = targets[i];
        target.rect = rects[i];
        ScreenCapture::FrameDownsizer::TargetSize(target.rect.Width(), target.rect.Height(), target.width,
                                                  target.height);
        largest = std::max(largest, static_cast<std::size_t>(target.width) * target.height * 4);
        std::string reason;
        if (!target.scaler.Attach(connection, reason)) {
            std::fprintf(stderr, "corvane-reference-grab: %s\n", reason.c_str());
            return 1;
        }
    }
    SharedSegment segment(connection, largest);
    if (!segment.Valid()) {
        std::fprintf(stderr, "corvane-reference-grab: no shared-memory segment\n");
        return 1;
    }

    long grabs = 0;
    long late = 0;
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    const std::int64_t end = Microseconds(deadline) + seconds * 1000000;
    while (!stopRequested && (seconds == 0 || Microseconds(deadline) < end)) {
        for (Target& target : targets) {
            if (!GrabOnce(connection, target, segment)) {
                return 1;
            }
            ++grabs;
        }
        deadline = Advance(deadline, interval);
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (Microseconds(now) > Microseconds(deadline) + interval * 1000) {
            ++late;
            deadline = now;
        }
        while (!stopRequested && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
    }
    for (Target& target : targets) {
        target.scaler.Detach();
    }
    std::printf("grabs %ld late %ld\n", grabs, late);
    xcb_disconnect(connection);
    return 0;
}
