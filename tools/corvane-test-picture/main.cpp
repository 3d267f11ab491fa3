// corvane-test-picture [--period SECONDS | --flip SECONDS]
//
// Paints a moving test picture on the root window of $DISPLAY until it is stopped: the left half
// and the right half of the screen each show a saturated colour whose hue turns once per period
// (default 6 s), the right half half a turn behind the left, and a white bar sweeps across the
// screen. Prints "picture <t> left #rrggbb right #rrggbb" once a second.
//
// With --flip the whole screen switches between red and blue about every SECONDS (each wait is
// longer by up to 17 ms, drawn at random, so that the changes do not keep step with a 60 Hz
// reader). Once the server has drawn a change it prints "flip <us> #rrggbb", where <us> is
// CLOCK_MONOTONIC in microseconds: a latency measurement compares it with its own clock.
#include <xcb/xcb.h>

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

volatile sig_atomic_t stopRequested = 0;

void RequestStop(int) {
    stopRequested = 1;
}

constexpr uint32_t kFlipColours[2] = {0xFF0000u, 0x0000FFu};

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// A saturated colour of the hue (0..1) as 0xRRGGBB.
uint32_t Hue(double hue) {
    hue -= std::floor(hue);
    const double h = hue * 6.0;
    const int sector = static_cast<int>(h) % 6;
    const double f = h - std::floor(h);
    const auto up = static_cast<uint32_t>(std::lround(255.0 * f));
    const auto down = 255u - up;
    switch (sector) {
    case 0:
        return 0xFF0000u | (up << 8);
    case 1:
        return (down << 16) | 0x00FF00u;
    case 2:
        return 0x00FF00u | up;
    case 3:
        return (down << 8) | 0x0000FFu;
    case 4:
        return (up << 16) | 0x0000FFu;
    default:
        return 0xFF0000u | down;
    }
}

void Fill(xcb_connection_t* connection, xcb_window_t window, xcb_gcontext_t gc, uint32_t colour, int16_t x, int16_t y,
          uint16_t width, uint16_t height) {
    xcb_change_gc(connection, gc, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t rectangle{x, y, width, height};
    xcb_poly_fill_rectangle(connection, window, gc, 1, &rectangle);
}

// A period is a finite number of seconds above zero, written whole.
bool ParsePeriod(const char* text, double& period) {
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || errno == ERANGE || !std::isfinite(value) || value <= 0.0) {
        return false;
    }
    period = value;
    return true;
}

long long MonotonicMicroseconds() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<long long>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

// Sleeps for the seconds unless a stop comes first.
void Pause(double seconds) {
    const auto micro = static_cast<long long>(seconds * 1e6);
    for (long long slept = 0; slept < micro && !stopRequested; slept += 10000) {
        usleep(static_cast<useconds_t>(std::min(10000LL, micro - slept)));
    }
}

void Flip(xcb_connection_t* connection, xcb_window_t root, xcb_gcontext_t gc, uint16_t width, uint16_t height,
          double interval) {
    unsigned seed = 48;
    for (int index = 0; !stopRequested; index = 1 - index) {
        const uint32_t colour = kFlipColours[index];
        Fill(connection, root, gc, colour, 0, 0, width, height);
        // A round trip: the server has drawn the fill once the answer is here.
        free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        std::printf("flip %lld #%06x\n", MonotonicMicroseconds(), colour);
        std::fflush(stdout);
        Pause(interval + 0.017 * static_cast<double>(rand_r(&seed)) / RAND_MAX);
    }
}

}  // namespace

int main(int argc, char** argv) {
    double period = 6.0;
    bool flip = false;
    for (int i = 1; i < argc; ++i) {
        const bool periodOption = std::strcmp(argv[i], "--period") == 0;
        if ((periodOption || std::strcmp(argv[i], "--flip") == 0) && i + 1 < argc) {
            flip = !periodOption;
            if (!ParsePeriod(argv[++i], period)) {
                std::fprintf(stderr,
                             "corvane-test-picture: the period must be a number of seconds above 0, not \"%s\"\n",
                             argv[i]);
                return 2;
            }
        } else {
            std::fprintf(stderr, "usage: corvane-test-picture [--period SECONDS | --flip SECONDS]\n");
            return 2;
        }
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "corvane-test-picture: cannot open the display\n");
        return 1;
    }
    signal(SIGTERM, RequestStop);
    signal(SIGINT, RequestStop);
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t root = screen->root;
    const uint16_t width = screen->width_in_pixels;
    const uint16_t height = screen->height_in_pixels;
    // The root window must be 24-bit true colour (Xvfb -screen 0 WxHx24).
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, root, 0, nullptr);

    if (flip) {
        Flip(connection, root, gc, width, height, period);
        xcb_free_gc(connection, gc);
        xcb_disconnect(connection);
        return 0;
    }

    const double start = Now();
    double lastPrint = -1.0;
    while (!stopRequested) {
        const double t = Now() - start;
        const double phase = t / period;
        const uint32_t left = Hue(phase);
        const uint32_t right = Hue(phase + 0.5);
        const auto half = static_cast<uint16_t>(width / 2);
        Fill(connection, root, gc, left, 0, 0, half, height);
        Fill(connection, root, gc, right, static_cast<int16_t>(half), 0, static_cast<uint16_t>(width - half), height);
        const auto barX = static_cast<int16_t>(std::fmod(t * width / 4.0, static_cast<double>(width)));
        Fill(connection, root, gc, 0xFFFFFFu, barX, 0, static_cast<uint16_t>(std::max(4, width / 64)), height);
        xcb_flush(connection);
        if (t - lastPrint >= 1.0) {
            lastPrint = t;
            std::printf("picture %5.1f left #%06x right #%06x\n", t, left, right);
            std::fflush(stdout);
        }
        usleep(40000);
    }
    xcb_free_gc(connection, gc);
    xcb_disconnect(connection);
    return 0;
}
