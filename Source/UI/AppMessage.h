#pragma once

#include <cstdint>

namespace Corvane {

// The user messages that the application object registers at start-up and that its sync, capture
// and connection handling show or clear. The application object maps each to its registered index.
enum class AppMessage : int32_t {
    None,
    ErrorAccessDenied,
    ErrorDesktopDuplicationLimit,
    ErrorDesktopModeUnsupported,
    ErrorUnknown,
    ErrorScreenRecordingDenied,
    ErrorAudioConfigUnsupported,
    ErrorWrongAudioDriver,
    ErrorAudioCapture,
    ErrorMicrophoneDenied,
    ErrorBridgeNotFound,
    ErrorBridgeDisconnected,
    ErrorBridgeForgotThisComputer,
    ErrorNoEntertainmentArea,
    ErrorCannotConnect,
    ErrorCannotConnectLocalNetwork,
    ErrorNVidiaProfile,
    ErrorGraphicsPreference,
    ErrorInternal,
    ErrorCaptureTimeout,
    ErrorConnectionPoolExhausted,
    WarningLightsUnreachable,
    WarningProtectedContent,
};

}  // namespace Corvane
