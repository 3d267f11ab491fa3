// corvane-wayland-picture [--colours LEFT RIGHT | --flip SECONDS] [--busy]
//
// Shows one full-screen window whose left half and right half each show a solid colour (RRGGBB
// in hexadecimal, default ff0000 and 0000ff). Meant for QT_QPA_PLATFORM=wayland, where the
// window is a client of the compositor in WAYLAND_DISPLAY. Reads lines "LEFT RIGHT" from its
// standard input and repaints with them; prints "ready WIDTHxHEIGHT" after the first full-screen
// picture and "shown N T" after the N-th change, T being the monotonic clock in nanoseconds when
// the picture was handed to the compositor. Ends when its standard input ends.
//
// With --flip the whole window switches between red and blue about every SECONDS (each wait
// longer by up to 17 ms, drawn at random, so that the changes do not keep step with a 60 Hz
// reader) and prints "flip <us> #rrggbb" once each change is handed to the compositor, <us>
// being the monotonic clock in microseconds.
//
// With --busy the picture never rests: it is drawn again for every frame the compositor shows,
// with a strip along its bottom edge (an eighth of its height, darker) whose shade
// alternates, so that the screen changes continuously, as while a video plays.
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QScreen>
#include <QSocketNotifier>

#include <QTimer>

#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::int64_t MonotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Six hexadecimal digits, nothing else.
bool ParseColour(const std::string& text, QRgb& colour) {
    if (text.size() != 6 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    colour = 0xFF000000u | static_cast<QRgb>(std::stoul(text, nullptr, 16));
    return true;
}

bool ParseColours(const std::string& line, QRgb& left, QRgb& right) {
    const auto space = line.find(' ');
    return space != std::string::npos && ParseColour(line.substr(0, space), left) &&
           ParseColour(line.substr(space + 1), right);
}

class PictureWindow : public QRasterWindow {
public:
    PictureWindow(QRgb left, QRgb right) : left_(left), right_(right) {}

    void Show(QRgb left, QRgb right) {
        left_ = left;
        right_ = right;
        ++pendingChanges_;
        update();
    }
    void ReportFlips() { reportFlips_ = true; }
    // Asks for a new frame twice per frame of a 60 Hz compositor: the window paints once for each
    // frame the compositor asks for. A timer, not a request from the last paint: under load the
    // platform can skip a frame request, which would end the chain.
    void KeepBusy() {
        busy_ = true;
        redraw_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&redraw_, &QTimer::timeout, [this] { update(); });
        redraw_.start(8);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const int half = width() / 2;
        painter.fillRect(0, 0, half, height(), QColor::fromRgb(left_));
        painter.fillRect(half, 0, width() - half, height(), QColor::fromRgb(right_));
        if (busy_) {
            const int strip = height() / 8;
            const int factor = (++framesDrawn_ % 2) == 0 ? 200 : 250;
            painter.fillRect(0, height() - strip, half, strip, QColor::fromRgb(left_).darker(factor));
            painter.fillRect(half, height() - strip, width() - half, strip, QColor::fromRgb(right_).darker(factor));
        }
        painter.end();
        // The window's buffer goes to the compositor when this returns.
        const std::int64_t now = MonotonicNanoseconds();
        if (!ready_ && screen() && size() == screen()->size()) {
            ready_ = true;
            std::printf("ready %dx%d\n", width(), height());
        }
        for (; pendingChanges_ > 0; --pendingChanges_) {
            if (reportFlips_) {
                std::printf("flip %lld #%06x\n", static_cast<long long>(now / 1000), left_ & 0xFFFFFFu);
            } else {
                std::printf("shown %d %lld\n", ++changesShown_, static_cast<long long>(now));
            }
        }
        std::fflush(stdout);
    }

private:
    QRgb left_;
    QRgb right_;
    bool ready_ = false;
    bool reportFlips_ = false;
    bool busy_ = false;
    unsigned framesDrawn_ = 0;
    QTimer redraw_;
    int pendingChanges_ = 0;
    int changesShown_ = 0;
};

// Switches the window between red and blue about every `seconds`.
void FlipEvery(double seconds, PictureWindow& window, QTimer& timer) {
    window.ReportFlips();
    window.Show(0xFFFF0000u, 0xFFFF0000u);
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [&window, &timer, seconds, seed = 48u, red = true]() mutable {
        red = !red;
        const QRgb colour = red ? 0xFFFF0000u : 0xFF0000FFu;
        window.Show(colour, colour);
        timer.start(static_cast<int>((seconds + 0.017 * static_cast<double>(rand_r(&seed)) / RAND_MAX) * 1000.0));
    });
    timer.start(static_cast<int>(seconds * 1000.0));
}

// Repaints with every line "LEFT RIGHT" of the standard input; quits when it ends.
void ReadColourLines(QSocketNotifier& input, PictureWindow& window) {
    QObject::connect(&input, &QSocketNotifier::activated, [&window, pending = std::string()]() mutable {
        char buffer[256];
        const ssize_t count = ::read(STDIN_FILENO, buffer, sizeof(buffer));
        if (count <= 0) {
            QGuiApplication::quit();
            return;
        }
        pending.append(buffer, static_cast<std::size_t>(count));
        for (auto end = pending.find('\n'); end != std::string::npos; end = pending.find('\n')) {
            const std::string line = pending.substr(0, end);
            pending.erase(0, end + 1);
            QRgb left = 0, right = 0;
            if (ParseColours(line, left, right)) {
                window.Show(left, right);
            } else {
                std::fprintf(stderr, "corvane-wayland-picture: not two colours: \"%s\"\n", line.c_str());
            }
        }
        if (pending.size() > 1024) {
            pending.clear();  // a line that long is no colour pair
        }
    });
}

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    QRgb left = 0xFFFF0000u;
    QRgb right = 0xFF0000FFu;
    double flipSeconds = 0.0;
    bool busy = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--colours") == 0 && i + 2 < argc &&
            ParseColours(std::string(argv[i + 1]) + " " + argv[i + 2], left, right)) {
            i += 2;
        } else if (std::strcmp(argv[i], "--flip") == 0 && i + 1 < argc && std::atof(argv[i + 1]) > 0.0) {
            flipSeconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--busy") == 0) {
            busy = true;
        } else {
            std::fprintf(stderr,
                         "usage: corvane-wayland-picture [--colours RRGGBB RRGGBB | --flip SECONDS] [--busy]\n");
            return 2;
        }
    }
    PictureWindow window(left, right);
    if (busy) {
        window.KeepBusy();
    }
    window.setTitle(QStringLiteral("corvane-wayland-picture"));
    window.showFullScreen();

    // Both live until the end of the event loop.
    QTimer flipper;
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    if (flipSeconds > 0.0) {
        input.setEnabled(false);
        FlipEvery(flipSeconds, window, flipper);
    } else {
        ReadColourLines(input, window);
    }
    return QGuiApplication::exec();
}
