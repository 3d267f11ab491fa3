#include "Source/Platform/QuitSignalHandler.h"

#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <csignal>

namespace Util {
namespace {

int gWakeFds[2] = {-1, -1};

struct QuitState {
    std::function<void()> onQuit;
    std::unique_ptr<QSocketNotifier> notifier;
};

QuitState& State() {
    static QuitState state;
    return state;
}

void OnQuitSignal(int /*signalNumber*/) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(gWakeFds[1], &byte, 1);
}

void OnWake() {
    char bytes[16];
    while (read(gWakeFds[0], bytes, sizeof(bytes)) > 0) {
    }
    if (State().onQuit) {
        State().onQuit();
    }
}

}  // namespace

void QuitSignalHandler::Install(std::function<void()> onQuit) {
    if (gWakeFds[0] < 0 && pipe2(gWakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        gWakeFds[0] = gWakeFds[1] = -1;
        return;
    }
    State().onQuit = std::move(onQuit);
    State().notifier = std::make_unique<QSocketNotifier>(gWakeFds[0], QSocketNotifier::Read);
    QObject::connect(State().notifier.get(), &QSocketNotifier::activated, [] { OnWake(); });

    struct sigaction action {};
    action.sa_handler = OnQuitSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void QuitSignalHandler::Uninstall() {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    State().notifier.reset();
    State().onQuit = nullptr;
}

}  // namespace Util
