#pragma once

#include <cstdint>

namespace Corvane {

// Why a sync session starts or stops; the values are reported to analytics and stored, so they
// are fixed. Shared by the application core and the trackers that start sessions themselves.
enum class SyncReason : int32_t {
    User = 0,
    Disconnect = 1,
    Automatic = 2,
    Unknown = 3,
    SessionLocked = 4,
    SessionUnlocked = 5,
    SessionSuspended = 6,
    SessionResumed = 7,
    ScreenSaverStarted = 8,
    ScreenSaverStopped = 9,
    SessionStopped = 10,
    Error = 11,
    ErrorDDUnsupported = 12,
    ErrorInvalidDisplay = 13,
    ErrorDDInvalidNVProfile = 14,
    ErrorSessionDisconnected = 15,
    ErrorBusy = 16,
    ErrorAVUnknownError = 17,
    ErrorDDInvalidGPUPreferences = 18,
    ErrorAccessDenied = 19,
    ErrorSCKTimeout = 20,
};

}  // namespace Corvane
