// corvane-audio-watchdog: keeps the loopback device the default output while the program passes played
// audio through, and gives the user's output back when it stops, crashes or is killed. The program
// launches it from its own folder and relaunches it when it is gone.

#include "Source/Audio/AudioLog.h"
#include "Source/AudioCapture/AudioSyncBus.h"
#include "Source/AudioCapture/WatchDog/AudioSyncWatchDog.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/QuitSignalHandler.h"

#include <QCoreApplication>

#include <syslog.h>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The system log, and the terminal when it is started by hand.
    Audio::SetLogReceiver([](const std::string& line) {
        ::syslog(LOG_NOTICE, "%s", line.c_str());
        std::fprintf(stderr, "corvane-audio-watchdog: %s", line.c_str());
    });
    const std::string folder = Util::GetTempFolder();
    if (folder.empty()) {
        std::fprintf(stderr, "corvane-audio-watchdog: no private runtime folder\n");
        return 1;
    }
    AudioCapture::AudioSyncWatchDog watchDog(folder + AudioCapture::AudioSyncBus::kStateFileName);
    if (!watchDog.Start()) {
        return 0;
    }
    const auto quit = [&] {
        watchDog.Shutdown();
        application.quit();
    };
    QObject::connect(&watchDog, &AudioCapture::AudioSyncWatchDog::BusLost, &application, quit);
    Util::QuitSignalHandler::Install(quit);
    const int result = application.exec();
    Util::QuitSignalHandler::Uninstall();
    return result;
}
