#include "Source/UI/SharedTexts.h"

#include "Source/UI/SceneCardData.h"

#include <array>
#include <utility>

namespace Corvane {

namespace {

constexpr std::array<const char*, 4> appModeNames{"Scenes", "Games", "Music", "Video"};

struct Language {
    const char* code;
    const char* name;
};
constexpr std::array<Language, 19> languages{{{"en", "English"},
                                              {"fr", "French"},
                                              {"de", "German"},
                                              {"nl", "Dutch"},
                                              {"it", "Italian"},
                                              {"es", "Spanish"},
                                              {"pt", "Portuguese"},
                                              {"cs", "Czech"},
                                              {"ja", "Japanese"},
                                              {"ko", "Korean"},
                                              {"pl", "Polish"},
                                              {"tr", "Turkish"},
                                              {"zh_CN", "Chinese Simplified"},
                                              {"zh_TW", "Chinese Traditional"},
                                              {"ru", "Russian"},
                                              {"da", ""},
                                              {"fi", ""},
                                              {"nb", ""},
                                              {"sv", ""}}};

constexpr std::array<const char*, 21> syncReasonNames{"User",
                                                      "Disconnect",
                                                      "Automatic",
                                                      "Unknown",
                                                      "Session locked",
                                                      "Session unlocked",
                                                      "Session suspended",
                                                      "Session resumed",
                                                      "Unknown",
                                                      "Unknown",
                                                      "Session stopped",
                                                      "Error",
                                                      "Error_DD_Unsuported",
                                                      "Error_Invalid_Display",
                                                      "Error_DD_Invalid_NV_Profile",
                                                      "Error_Session_Disconnected",
                                                      "Error_Busy",
                                                      "Error_AV_Unknown_Error",
                                                      "Error_DD_Invalid_GPU_Preferences",
                                                      "Error_Access_Denied",
                                                      "Error_SCK_Timeout"};

constexpr std::array<const char*, 5> paletteNames{"HappyEnergetic", "HappyCalm", "MelancholicCalm",
                                                  "MelancholicEnergetic", "Neutral"};

}  // namespace

std::string GetAppModeName(int32_t mode) {
    if (mode < 0 || mode >= static_cast<int32_t>(appModeNames.size())) {
        return "Unknown";
    }
    return appModeNames[static_cast<size_t>(mode)];
}

int32_t ParseAppModeName(const std::string& name) {
    for (size_t i = 0; i < appModeNames.size(); ++i) {
        if (name == appModeNames[i]) {
            return static_cast<int32_t>(i);
        }
    }
    return 0;
}

std::string GetDefaultPresetName(unsigned index) {
    return index == 0 ? "Video Default" : "Games Default";
}

std::string GetLanguageCode(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(languages.size())) {
        return {};
    }
    return languages[static_cast<size_t>(index)].code;
}

std::string GetLanguageName(int32_t index) {
    if (index == -1) {
        return "Automatic";
    }
    if (index < 0 || index >= static_cast<int32_t>(languages.size())) {
        return {};
    }
    return languages[static_cast<size_t>(index)].name;
}

std::string GetSyncReasonName(SyncReason reason) {
    const auto value = static_cast<int32_t>(reason);
    if (value < 0 || value >= static_cast<int32_t>(syncReasonNames.size())) {
        return "Unknown";
    }
    return syncReasonNames[static_cast<size_t>(value)];
}

SyncReason CaptureErrorToSyncReason(int32_t captureError) {
    static constexpr std::array<std::pair<int32_t, SyncReason>, 10> table{{
        {2, SyncReason::ErrorAccessDenied},
        {3, SyncReason::ErrorDDUnsupported},
        {7, SyncReason::ErrorInvalidDisplay},
        {9, SyncReason::ErrorDDInvalidNVProfile},
        {10, SyncReason::ErrorDDInvalidGPUPreferences},
        {11, SyncReason::ErrorSessionDisconnected},
        {13, SyncReason::ErrorBusy},
        {14, SyncReason::ErrorAccessDenied},
        {15, SyncReason::ErrorAVUnknownError},
        {16, SyncReason::ErrorSCKTimeout},
    }};
    for (const auto& [error, reason] : table) {
        if (error == captureError) {
            return reason;
        }
    }
    return SyncReason::Error;
}

int32_t GetAppTypeFromText(const std::string& type) {
    if (type == "game")
        return 1;
    if (type == "music")
        return 2;
    if (type == "video")
        return 3;
    if (type == "music-video")
        return 4;
    return 0;
}

std::string GetMusicPaletteName(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(paletteNames.size())) {
        return "User defined";
    }
    return paletteNames[static_cast<size_t>(index)];
}

std::string GetBuiltInSceneKey(unsigned index) {
    const std::vector<SceneCardData>& scenes = BuiltInScenes();
    return index < scenes.size() ? scenes[index].sceneKey : "unknown";
}

std::string GetHttpErrorName(uint32_t errorCode) {
    static constexpr std::array<const char*, 10> names{"success",         "undefined",
                                                       "canceled",        "cannot_resolve_host",
                                                       "cannot_connect",  "timeout",
                                                       "server_reset",    "invalid_certificate",
                                                       "gateway_timeout", "invalid_eventing_connection"};
    return errorCode < names.size() ? names[errorCode] : "unknown";
}

}  // namespace Corvane
