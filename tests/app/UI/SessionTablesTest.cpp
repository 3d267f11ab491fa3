#include "Source/UI/App/MakeBitmask.h"
#include "Source/UI/CaptureErrorActions.h"
#include "Source/UI/ConnectionFeedbackRoute.h"
#include "Source/UI/StartupSync.h"
#include "Source/UI/UIType.h"
#include "qirstream/model/FeedbackMessage.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace Corvane {
namespace {

using Kind = ScreenCaptureErrorAction::Kind;
using Message = qirstream::FeedbackMessage;

TEST(MakeBitmask, SetsExactlyTheGivenPositions) {
    EXPECT_EQ(MakeBitmask<2>(1, 1), std::bitset<2>("10"));
    EXPECT_TRUE(MakeBitmask<64>(0).none());
    const auto ids = MakeBitmask<64>(5, 44, 45, 43, 46, 3);
    EXPECT_EQ(ids.count(), 5u);
    for (int id : {3, 43, 44, 45, 46}) {
        EXPECT_TRUE(ids.test(id)) << id;
    }
    EXPECT_TRUE(MakeBitmask<32>(1, 31).test(31));
}

TEST(MakeBitmask, APositionOutsideTheSetThrows) {
    try {
        MakeBitmask<32>(2, 10, 32);
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "bitset set argument out of range");
    }
    EXPECT_THROW(MakeBitmask<2>(1, -1), std::out_of_range);
}

// Every screen-capture code: what is shown, whether the session stops and with which reason.
TEST(ScreenCaptureErrors, EveryCodeHasItsMessageAndStopReason) {
    struct Case {
        int32_t code;
        Kind kind;
        AppMessage message;
        std::optional<SyncReason> stop;
        const char* analytics;  // the stop reason's analytics text
    };
    const Case cases[] = {
        {0, Kind::ClearErrors, AppMessage::None, std::nullopt, ""},
        {1, Kind::Report, AppMessage::ErrorDesktopDuplicationLimit, std::nullopt, ""},
        {2, Kind::AccessDenied, AppMessage::ErrorAccessDenied, SyncReason::ScreenSaverStarted, "Unknown"},
        {3, Kind::Report, AppMessage::ErrorDesktopModeUnsupported, SyncReason::ErrorDDUnsupported, "Error_DD_Unsuported"},
        {4, Kind::ProtectedContent, AppMessage::WarningProtectedContent, std::nullopt, ""},
        {5, Kind::DisplayGone, AppMessage::None, std::nullopt, ""},
        {6, Kind::ResetDisplays, AppMessage::None, std::nullopt, ""},
        {7, Kind::Report, AppMessage::ErrorUnknown, SyncReason::ErrorInvalidDisplay, "Error_Invalid_Display"},
        {8, Kind::Report, AppMessage::ErrorUnknown, SyncReason::Error, "Error"},
        {9, Kind::Report, AppMessage::ErrorNVidiaProfile, SyncReason::ErrorDDInvalidNVProfile, "Error_DD_Invalid_NV_Profile"},
        {10, Kind::Report, AppMessage::ErrorGraphicsPreference, SyncReason::ErrorDDInvalidGPUPreferences,
         "Error_DD_Invalid_GPU_Preferences"},
        {11, Kind::Report, AppMessage::None, SyncReason::ErrorSessionDisconnected, "Error_Session_Disconnected"},
        {12, Kind::Report, AppMessage::ErrorUnknown, SyncReason::Error, "Error"},
        {13, Kind::Report, AppMessage::ErrorUnknown, SyncReason::ErrorBusy, "Error_Busy"},
        {14, Kind::Report, AppMessage::ErrorScreenRecordingDenied, SyncReason::ErrorAccessDenied, "Error_Access_Denied"},
        {15, Kind::Report, AppMessage::ErrorUnknown, SyncReason::ErrorAVUnknownError, "Error_AV_Unknown_Error"},
        {16, Kind::Report, AppMessage::ErrorCaptureTimeout, SyncReason::ErrorSCKTimeout, "Error_SCK_Timeout"},
        {17, Kind::Report, AppMessage::None, SyncReason::User, "User"},
        {18, Kind::Report, AppMessage::ErrorUnknown, SyncReason::Error, "Error"},
        {42, Kind::Report, AppMessage::ErrorUnknown, SyncReason::Error, "Error"},
        {-1, Kind::Report, AppMessage::ErrorUnknown, SyncReason::Error, "Error"},
    };
    for (const Case& c : cases) {
        const auto action = DescribeScreenCaptureError(c.code);
        EXPECT_EQ(action.kind, c.kind) << c.code;
        EXPECT_EQ(action.message, c.message) << c.code;
        EXPECT_EQ(action.stopReason, c.stop) << c.code;
        if (c.stop) {
            EXPECT_EQ(GetSyncReasonName(*c.stop), c.analytics) << c.code;
        }
    }
}

TEST(ScreenCaptureErrors, SilentStopsLogAFixedLineOrNothing) {
    EXPECT_STREQ(DescribeScreenCaptureError(11).logLine, "Screen capture error: session disconnected\n");
    EXPECT_STREQ(DescribeScreenCaptureError(17).logLine, "");
    EXPECT_STREQ(DescribeScreenCaptureError(5).logLine, "Display does not exist anymore!\n");
    // Shown messages log their own text.
    EXPECT_EQ(DescribeScreenCaptureError(16).logLine, nullptr);
}

TEST(AudioCaptureErrors, EveryCodeStopsExceptRecoveryAndSetsTheAudioState) {
    struct Case {
        int32_t code;
        bool stop;
        std::optional<bool> audioEnabled;
        bool driverNotLoaded;
        AppMessage show;
        AppMessage clear;
    };
    const Case cases[] = {
        {1, true, false, false, AppMessage::ErrorAudioConfigUnsupported, AppMessage::None},
        {2, true, false, true, AppMessage::None, AppMessage::None},
        {3, true, false, false, AppMessage::ErrorWrongAudioDriver, AppMessage::None},
        {4, false, true, false, AppMessage::None, AppMessage::ErrorAudioConfigUnsupported},
        {6, true, std::nullopt, false, AppMessage::ErrorMicrophoneDenied, AppMessage::None},
        {7, true, std::nullopt, false, AppMessage::None, AppMessage::None},
        {0, true, std::nullopt, false, AppMessage::ErrorAudioCapture, AppMessage::None},
        {5, true, std::nullopt, false, AppMessage::ErrorAudioCapture, AppMessage::None},
        {8, true, std::nullopt, false, AppMessage::ErrorAudioCapture, AppMessage::None},
    };
    for (const Case& c : cases) {
        const auto action = DescribeAudioCaptureError(c.code);
        EXPECT_EQ(action.stopSession, c.stop) << c.code;
        EXPECT_EQ(action.audioEnabled, c.audioEnabled) << c.code;
        EXPECT_EQ(action.driverNotLoaded, c.driverNotLoaded) << c.code;
        EXPECT_EQ(action.show, c.show) << c.code;
        EXPECT_EQ(action.clear, c.clear) << c.code;
    }
}

TEST(ConnectionFeedbackRoutes, UserMessagesRouteByIdWhateverTheRequest) {
    struct Case {
        int32_t id;
        ConnectionStep step;
        std::string reason;
    };
    const Case cases[] = {
        {Message::ID_PRESS_PUSH_LINK, ConnectionStep::PushLink, ""},
        {Message::ID_STREAMING_DISCONNECTED, ConnectionStep::StreamingDisconnected, ""},
        {Message::ID_SELECT_GROUP, ConnectionStep::SelectGroup, ""},
        {Message::ID_NO_BRIDGE_FOUND, ConnectionStep::NoBridgeFound, "NO_BRIDGE_FOUND"},
        {Message::ID_BRIDGE_NOT_FOUND, ConnectionStep::ConnectFailure, "BRIDGE_NOT_FOUND"},
        {Message::ID_INVALID_MODEL, ConnectionStep::ConnectFailure, "INVALID_MODEL"},
        {Message::ID_INVALID_VERSION, ConnectionStep::ConnectFailure, "INVALID_VERSION"},
        {Message::ID_NO_GROUP_AVAILABLE, ConnectionStep::ConnectFailure, "NO_GROUP_AVAILABLE"},
        {Message::ID_BRIDGE_BUSY, ConnectionStep::ConnectFailure, "BUSY_STREAMING"},
        {Message::ID_INTERNAL_ERROR, ConnectionStep::InternalError, "INTERNAL_ERROR"},
        {Message::ID_BRIDGE_DISCONNECTED, ConnectionStep::None, ""},
        {Message::ID_DONE_COMPLETED, ConnectionStep::None, ""},
    };
    for (const Case& c : cases) {
        for (int32_t request : {Message::REQUEST_TYPE_CONNECT, Message::REQUEST_TYPE_ACTIVATE}) {
            const auto route = RouteConnectionFeedback(1, request, c.id, false);
            EXPECT_EQ(route.step, c.step) << c.id << " request " << request;
            EXPECT_EQ(route.failureReason, c.reason) << c.id;
        }
    }
}

// A stream that ends because the program asked for it (a stop) is no lost stream: its report can
// arrive after the next start and must not end that session. Every other end is a loss.
TEST(ConnectionFeedbackRoutes, StreamEndIsALossUnlessAStopAskedForIt) {
    const std::pair<int32_t, ConnectionStep> cases[] = {
        {Message::REQUEST_TYPE_INTERNAL, ConnectionStep::StreamingDisconnected},
        {Message::REQUEST_TYPE_CONNECT, ConnectionStep::StreamingDisconnected},
        {Message::REQUEST_TYPE_ACTIVATE, ConnectionStep::StreamingDisconnected},
        {Message::REQUEST_TYPE_DEACTIVATE, ConnectionStep::None},
    };
    for (const auto& [request, step] : cases) {
        EXPECT_EQ(RouteConnectionFeedback(1, request, Message::ID_STREAMING_DISCONNECTED, true).step, step)
            << "request " << request;
    }
}

TEST(ConnectionFeedbackRoutes, InformationRoutesByRequestTypeThenId) {
    struct Case {
        int32_t request;
        int32_t id;
        bool connected;
        ConnectionStep step;
    };
    const Case cases[] = {
        {Message::REQUEST_TYPE_INTERNAL, Message::ID_FINISH_RETRIEVING_READY_TO_START, false, ConnectionStep::ReadyToStart},
        {Message::REQUEST_TYPE_ACTIVATE, Message::ID_BRIDGE_CONNECTED, true, ConnectionStep::BridgeReconnected},
        {Message::REQUEST_TYPE_INTERNAL, Message::ID_BRIDGE_DISCONNECTED, true, ConnectionStep::Disconnection},
        {Message::REQUEST_TYPE_ACTIVATE, Message::ID_CANNOT_RECONNECT_TOO_MANY_REQUEST, true,
         ConnectionStep::ConnectionPoolExhausted},
        {Message::REQUEST_TYPE_INTERNAL, Message::ID_DONE_COMPLETED, false, ConnectionStep::None},
        {Message::REQUEST_TYPE_CONNECT, Message::ID_USERPROCEDURE_STARTED, false, ConnectionStep::ProcedureStarted},
        {Message::REQUEST_TYPE_CONNECT_BACKGROUND, Message::ID_FINISH_LOADING_NO_BRIDGE_CONFIGURED, false,
         ConnectionStep::NoBridgeConfigured},
        {Message::REQUEST_TYPE_CONNECT_IP, Message::ID_START_SEARCHING, false, ConnectionStep::StartSearching},
        {Message::REQUEST_TYPE_CONNECT_NEW, Message::ID_FINISH_SEARCHING_NO_BRIDGES_FOUND, false,
         ConnectionStep::NoBridgesFound},
        {Message::REQUEST_TYPE_CONNECT_NEW, Message::ID_FINISH_SEARCH_BRIDGES_FOUND, false, ConnectionStep::BridgesFound},
        {Message::REQUEST_TYPE_SET_MANUAL_BRIDGE, Message::ID_FINISH_AUTHORIZING_AUTHORIZED, false,
         ConnectionStep::Authorized},
        {Message::REQUEST_TYPE_CONNECT, Message::ID_START_RETRIEVING_SMALL, false, ConnectionStep::RetrievingSmall},
        {Message::REQUEST_TYPE_CONNECT, Message::ID_START_RETRIEVING, false, ConnectionStep::RetrievingFull},
        {Message::REQUEST_TYPE_CONNECT, Message::ID_FINISH_RETRIEVING_FAILED, false, ConnectionStep::RetrievingFailed},
        {Message::REQUEST_TYPE_CONNECT, Message::ID_DONE_ACTION_REQUIRED, true, ConnectionStep::Success},
        {Message::REQUEST_TYPE_CONNECT, Message::ID_BRIDGE_CONNECTED, false, ConnectionStep::Success},
        {Message::REQUEST_TYPE_CONNECT, Message::ID_BRIDGE_CONNECTED, true, ConnectionStep::None},
        {Message::REQUEST_TYPE_CONNECT, Message::ID_DONE_COMPLETED, false, ConnectionStep::Completion},
        {Message::REQUEST_TYPE_CONNECT, Message::ID_USERPROCEDURE_FINISHED, false, ConnectionStep::ProcedureFinished},
        {Message::REQUEST_TYPE_CONNECT, Message::ID_BRIDGE_DISCONNECTED, true, ConnectionStep::None},
        {Message::REQUEST_TYPE_RESET_ALL, Message::ID_BRIDGE_DISCONNECTED, true, ConnectionStep::Disconnection},
        {Message::REQUEST_TYPE_DEACTIVATE, Message::ID_BRIDGE_DISCONNECTED, true, ConnectionStep::Disconnection},
        {Message::REQUEST_TYPE_DEACTIVATE, Message::ID_BRIDGE_CONNECTED, false, ConnectionStep::None},
        {Message::REQUEST_TYPE_LOAD_BRIDGE, Message::ID_DONE_COMPLETED, false, ConnectionStep::None},
        {Message::REQUEST_TYPE_SELECT, Message::ID_BRIDGE_DISCONNECTED, true, ConnectionStep::None},
        {Message::REQUEST_TYPE_ACTIVATE, Message::ID_USERPROCEDURE_FINISHED, true, ConnectionStep::SessionRequestFinished},
        {Message::REQUEST_TYPE_DEACTIVATE, Message::ID_USERPROCEDURE_FINISHED, true,
         ConnectionStep::SessionRequestFinished},
        {Message::REQUEST_TYPE_INTERNAL, Message::ID_USERPROCEDURE_FINISHED, true, ConnectionStep::None},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(RouteConnectionFeedback(0, c.request, c.id, c.connected).step, c.step)
            << "request " << c.request << " id " << c.id << " connected " << c.connected;
    }
    // Feedback types other than 0 and 1 are not for the connection state.
    EXPECT_EQ(RouteConnectionFeedback(2, Message::REQUEST_TYPE_CONNECT, Message::ID_DONE_COMPLETED, false).step,
              ConnectionStep::None);
}

TEST(StartupSync, TheStartUpModeStartsOnlyWhereItsCaptureIsAvailable) {
    struct Case {
        int32_t startupMode;
        int32_t current;
        bool video;
        bool audio;
        std::optional<int32_t> mode;
        bool start;
    };
    const Case cases[] = {
        {0, UIType::Scenes, true, true, UIType::Games, true},
        {0, UIType::Scenes, false, true, std::nullopt, false},
        {1, UIType::Video, true, true, UIType::Audio, true},
        {1, UIType::Video, true, false, std::nullopt, false},
        {2, UIType::Games, true, false, UIType::Video, true},
        {2, UIType::Games, false, true, std::nullopt, false},
        {3, UIType::Video, true, false, std::nullopt, true},
        {3, UIType::Video, false, true, std::nullopt, false},
        {3, UIType::Scenes, true, true, std::nullopt, false},
        {-1, UIType::Audio, true, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        const auto plan = PlanStartupSync(c.startupMode, c.current, c.video, c.audio);
        EXPECT_EQ(plan.mode, c.mode) << c.startupMode << " from " << c.current;
        EXPECT_EQ(plan.start, c.start) << c.startupMode << " from " << c.current;
    }
}

}  // namespace
}  // namespace Corvane
