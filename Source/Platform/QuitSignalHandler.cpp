#include "Source/Platform/QuitSignalHandler.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <set>
#include <utility>

namespace Util {
namespace {

constexpr int kQuitSignals[] = {SIGINT, SIGTERM, SIGHUP};

int gWakeFds[2] = {-1, -1};

// A quit signal the program was started with ignored (nohup, a daemon's launcher) stays ignored.
// Read before the first installation, since later ones would see the program's own handler.
bool IgnoredAtStart(int signalNumber) {
    static const std::set<int> ignored = [] {
        std::set<int> found;
        for (const int quitSignal : kQuitSignals) {
            struct sigaction current {};
            if (sigaction(quitSignal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) {
                found.insert(quitSignal);
            }
        }
        return found;
    }();
    return ignored.count(signalNumber) > 0;
}

struct QuitState {
    std::function<void()> onQuit;
    std::unique_ptr<QSocketNotifier> notifier;
};

QuitState& State() {
    static QuitState state;
    return state;
}

// Only writes to the pipe (async-signal-safe); once nothing reads it, a full pipe drops the byte.
void OnQuitSignal(int /*signalNumber*/) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(gWakeFds[1], &byte, 1);
}

void OnWake() {
    char bytes[16];
    while (read(gWakeFds[0], bytes, sizeof(bytes)) > 0) {
    }
    // Whatever signals came, the quit is asked once.
    if (const std::function<void()> onQuit = std::exchange(State().onQuit, nullptr)) {
        onQuit();
    }
}

}  // namespace

void QuitSignalHandler::Catch() {
    if (gWakeFds[0] < 0 && pipe2(gWakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        gWakeFds[0] = gWakeFds[1] = -1;
        return;
    }
    // Set again at each call, over whatever a library may have put in its place meanwhile.
    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (const int signalNumber : kQuitSignals) {
        if (!IgnoredAtStart(signalNumber))
            sigaction(signalNumber, &action, nullptr);
    }
}

void QuitSignalHandler::Install(std::function<void()> onQuit) {
    Catch();
    if (gWakeFds[0] < 0) {
        return;
    }
    State().onQuit = std::move(onQuit);
    // A byte already in the pipe (a signal caught before now) wakes the loop at its first round.
    State().notifier = std::make_unique<QSocketNotifier>(gWakeFds[0], QSocketNotifier::Read);
    QObject::connect(State().notifier.get(), &QSocketNotifier::activated, [] { OnWake(); });
}

void QuitSignalHandler::Uninstall() {
    State().notifier.reset();
    State().onQuit = nullptr;
}

}  // namespace Util
