#pragma once

namespace Util {

// Xlib ends the whole process from inside whichever thread first meets a broken connection to the
// X server. When that is Qt Quick's render thread swapping a frame while the GUI thread waits for
// that very frame, the process ends before the program can end its session (the lights stay
// claimed). Takes over that exit for `display` (Qt's own Xlib display): `connectionLost` runs on
// the thread that met the loss and says whether the process ends there (with 1, as Xlib would). A
// thread that does not end it returns from the error instead: Xlib marks the display dead, every
// later call on it fails at once, and the GUI thread meets the loss on its own path.
void TakeOverXlibConnectionLoss(void* display, bool (*connectionLost)());

}  // namespace Util
