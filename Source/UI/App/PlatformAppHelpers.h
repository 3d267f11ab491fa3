#pragma once

#include <string>

class QWindow;

namespace Corvane {

class TarvoApp;

// Small operations of the application core that depend on the desktop. On this platform there is
// no Dock (and no Accessibility gate: see the program entry).

// Shows the main window whenever the program becomes the active application, except while it
// quits or while the capture-area overlay is up. After a start with "-silent" the first activation
// is passed over. Also notes when the session manager asks the program to quit (logout).
void ObserveApplicationActivation(TarvoApp* application, bool silent);
void RemoveActivationObservers();

// Whether the system has begun to end the program (logout, power-off): the window's close then
// must not keep it alive in the tray.
bool IsSystemQuitting();
void SetSystemQuitting();

// Makes the program the active application. Without a Dock the program is its window: on X11 the
// given window (when there is one) is brought to the front with the input focus.
void ActivateApplication(QWindow* window = nullptr);
// Taking the Dock icon away: nothing to do on this platform.
void HideFromDock();

// The program's name, under which the login item is registered.
std::wstring GetAppName();

}  // namespace Corvane
