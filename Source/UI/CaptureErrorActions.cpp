#include "Source/UI/CaptureErrorActions.h"

namespace Corvane {

namespace {

using Kind = ScreenCaptureErrorAction::Kind;

ScreenCaptureErrorAction ReportAndStop(int32_t code, AppMessage message) {
    return {Kind::Report, message, CaptureErrorToSyncReason(code), nullptr};
}

}  // namespace

ScreenCaptureErrorAction DescribeScreenCaptureError(int32_t code) {
    switch (code) {
    case 0:
        return {Kind::ClearErrors, AppMessage::None, std::nullopt, nullptr};
    case 1:
        return {Kind::Report, AppMessage::ErrorDesktopDuplicationLimit, std::nullopt, nullptr};
    case 2:
        return {Kind::AccessDenied, AppMessage::ErrorAccessDenied, SyncReason::ScreenSaverStarted, nullptr};
    case 3:
        return ReportAndStop(code, AppMessage::ErrorDesktopModeUnsupported);
    case 4:
        return {Kind::ProtectedContent, AppMessage::WarningProtectedContent, std::nullopt, nullptr};
    case 5:
        return {Kind::DisplayGone, AppMessage::None, std::nullopt, "Display does not exist anymore!\n"};
    case 6:
        return {Kind::ResetDisplays, AppMessage::None, std::nullopt, nullptr};
    case 9:
        return ReportAndStop(code, AppMessage::ErrorNVidiaProfile);
    case 10:
        return ReportAndStop(code, AppMessage::ErrorGraphicsPreference);
    case 11:
        return {Kind::Report, AppMessage::None, SyncReason::ErrorSessionDisconnected,
                "Screen capture error: session disconnected\n"};
    case 14:
        return ReportAndStop(code, AppMessage::ErrorScreenRecordingDenied);
    case 16:
        return ReportAndStop(code, AppMessage::ErrorCaptureTimeout);
    case 17:
        return {Kind::Report, AppMessage::None, SyncReason::User, ""};
    case 7:
    case 8:
    case 12:
    case 13:
    case 15:
    default:
        return ReportAndStop(code, AppMessage::ErrorUnknown);
    }
}

AudioCaptureErrorAction DescribeAudioCaptureError(int32_t code) {
    switch (code) {
    case 4:
        return {false, true, false, AppMessage::None, AppMessage::ErrorAudioConfigUnsupported};
    case 1:
        return {true, false, false, AppMessage::ErrorAudioConfigUnsupported, AppMessage::None};
    case 2:
        return {true, false, true, AppMessage::None, AppMessage::None};
    case 3:
        return {true, false, false, AppMessage::ErrorWrongAudioDriver, AppMessage::None};
    case 6:
        return {true, std::nullopt, false, AppMessage::ErrorMicrophoneDenied, AppMessage::None};
    case 7:
        return {true, std::nullopt, false, AppMessage::None, AppMessage::None};
    default:
        return {true, std::nullopt, false, AppMessage::ErrorAudioCapture, AppMessage::None};
    }
}

}  // namespace Corvane
