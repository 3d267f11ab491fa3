#pragma once

#include "Source/Platform/SyncReason.h"

#include <cstdint>
#include <string>

namespace Corvane {

// The app-mode names indexed by UIType::AppMode (the Audio mode is stored as "Music");
// "Unknown" outside 0..3.
std::string GetAppModeName(int32_t mode);
// The index of the first equal name; 0 (Scenes) when none matches.
int32_t ParseAppModeName(const std::string& name);
// "Video Default" (0) or "Games Default" (1).
std::string GetDefaultPresetName(unsigned index);
// The translation catalogue code of an App Language index; empty for -1 and unknown indices.
std::string GetLanguageCode(int32_t index);
// The English name of a language index (analytics); empty where the table has none.
std::string GetLanguageName(int32_t index);
std::string GetSyncReasonName(SyncReason reason);
// The sync reason that a screen-capture error stops a session with.
SyncReason CaptureErrorToSyncReason(int32_t captureError);
// "game" 1, "music" 2, "video" 3, "music-video" 4, anything else 0.
int32_t GetAppTypeFromText(const std::string& type);
// The name of the bridge HTTP client's last error code, as connection analytics report it; "unknown"
// for codes the table does not have.
std::string GetHttpErrorName(uint32_t errorCode);
// The name of a built-in music palette, "User defined" for the user's own.
std::string GetMusicPaletteName(int32_t index);
// The analytics key of a built-in scene (its lower-camel name); "unknown" for any other index.
std::string GetBuiltInSceneKey(unsigned index);

}  // namespace Corvane
