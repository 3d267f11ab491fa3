// The recorded device clients and the application whose clients feed the application ring.
#pragma once

#include "Sonvale/SonvaleAudioTypes.h"

namespace Sonvale {

// A new array of the recorded clients' process ids, in the order they were added.
SvTypeRef CopyClientProcessIds();
// A new reference to the bundle identifier of the captured application.
SvStringRef CopyCaptureBundleId();
// Chooses the application to capture: its current clients feed the application ring from now on,
// and the ring is emptied of what the previous choice played.
void SetCaptureBundleId(SvStringRef bundleId);

} // namespace Sonvale
