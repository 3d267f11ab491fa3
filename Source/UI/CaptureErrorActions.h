#pragma once

#include "Source/UI/AppMessage.h"
#include "Source/UI/SharedTexts.h"

#include <cstdint>
#include <optional>

namespace Corvane {

// What the application does with one screen-capture result code during a Video or Games session.
struct ScreenCaptureErrorAction {
    enum class Kind {
        Report,            // show `message` (when set), log, stop with `stopReason` (when set)
        ClearErrors,       // success: the access-denied and duplication-limit errors go away
        AccessDenied,      // screen saver: stop and watch for its end; otherwise show the message
        ProtectedContent,  // the warning `message`, once per session
        DisplayGone,       // log `logLine` and rebuild the settings' display list
        ResetDisplays,     // reset the graphics device and give the capturer its displays again
    };
    Kind kind = Kind::Report;
    AppMessage message = AppMessage::None;
    // The stop reason of the session; empty: the session goes on.
    std::optional<SyncReason> stopReason;
    // A fixed log line written instead of the message's text (empty: nothing is logged); null when
    // the message's text is logged.
    const char* logLine = nullptr;
};

// What the application does with one audio-capture error code reported to the core handler.
struct AudioCaptureErrorAction {
    bool stopSession = true;
    // The new audioEnabled state; empty: unchanged.
    std::optional<bool> audioEnabled;
    bool driverNotLoaded = false;
    // Shown and logged; None when nothing is shown.
    AppMessage show = AppMessage::None;
    // Cleared; None when nothing is cleared.
    AppMessage clear = AppMessage::None;
};

// Screen-capture codes of ScreenCapture::CaptureError; negative and unknown codes are unknown errors.
ScreenCaptureErrorAction DescribeScreenCaptureError(int32_t code);
// Audio codes of AudioCapture::CaptureError as the core handler receives them (4 = capture works again).
AudioCaptureErrorAction DescribeAudioCaptureError(int32_t code);

}  // namespace Corvane
