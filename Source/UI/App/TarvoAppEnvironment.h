#pragma once

#include "Source/Platform/CoreServiceMakers.h"

#include <functional>
#include <memory>
#include <string>

namespace Backend {
class IOnlineServices;
}
namespace Qir {
class IAudioLightSynchronizer;
class IGraphicsLightSynchronizer;
class NetworkMonitor;
}  // namespace Qir

namespace UI {
class INativeEventHandler;
class NativeEventFilter;
}  // namespace UI

namespace Corvane {

// What the application object makes its services with. The program fills it with the real
// factories (ProgramEnvironment); tests fill it with fakes that record what was made when.
struct TarvoAppEnvironment {
    Core::CoreServiceMakers coreMakers;
    std::function<std::shared_ptr<Qir::NetworkMonitor>()> makeNetworkMonitor;
    std::function<std::shared_ptr<Backend::IOnlineServices>(const std::shared_ptr<Core::ICoreAccess>&)>
        makeOnlineServices;
    std::function<std::shared_ptr<Qir::IGraphicsLightSynchronizer>(const std::shared_ptr<Core::ICoreAccess>&)>
        makeGraphicsSynchronizer;
    std::function<std::shared_ptr<Qir::IAudioLightSynchronizer>(const std::shared_ptr<Core::ICoreAccess>&)>
        makeAudioSynchronizer;
    // The system-event filter (sleep, wake) that reports to the handler.
    std::function<std::shared_ptr<UI::NativeEventFilter>(const std::weak_ptr<UI::INativeEventHandler>&)>
        makeNativeEventFilter;
    // Whether the desktop shows tray icons; without one, closing the window quits.
    std::function<bool()> isSystemTrayAvailable;
    // The program version; "0.0.0.0" (a developer build) skips the start-up update check.
    std::function<std::wstring()> appVersion;
    // Whether this user can replace the installed program (false for a system package: its
    // updates come from the package manager).
    std::function<bool()> canUpdateInstallation;
};

// The factories of the running program; `testMode` is the program's "-test" switch.
TarvoAppEnvironment ProgramEnvironment(bool testMode = false);

// Whether the program reads its test switches: the environment variables that make it trust the
// roots of a test peer (the bridge simulator, loopback update and analytics peers) in place of the
// built-in ones. Only with "-test" or in simulator mode.
bool TestSwitchesOn(const std::shared_ptr<Core::ICoreAccess>& access, bool testMode);

}  // namespace Corvane
