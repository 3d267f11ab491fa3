#pragma once

#include <cstdint>

namespace AudioCapture {

// Result codes of audio capture.
enum class CaptureError : std::int32_t {
    None = 0,
    NoDevice = 1,         // no usable device or no capture method
    LoopbackMissing = 2,  // the loopback device is missing
    WrongDriver = 3,      // the loopback driver has the wrong version
    CaptureFailed = 5,
    AccessRefused = 6,
    StoppedByUser = 7,
    SourceLost = 8,  // the capture source went away and did not come back within 5 seconds
};

}  // namespace AudioCapture
