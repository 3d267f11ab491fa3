#pragma once

namespace Util {

// Whether the window system the program's Qt platform plug-in needs can be reached, checked before
// Qt starts (Qt aborts the process when it cannot open its display). The X server of DISPLAY
// serves the default platform; a Wayland compositor counts when QT_QPA_PLATFORM asks for Wayland;
// any other platform named there (offscreen, vnc, ...) is left to Qt.
bool CanReachDisplay();

}  // namespace Util
