#pragma once

#include <cstdint>
#include <string>

namespace Corvane {

// One tracked game as the foreground scan matches it; shared by the tracker's record list and the
// game's card.
struct ProcessToTrack {
    uint32_t cardId = 0;
    std::string iconSource;
    std::string gameTitle;
    bool enabled = false;
    int32_t preset = 0;
    // Index into the tracker's game-preset names (capture options of type 1).
    int32_t gamePreset = 0;
    bool audioEnabled = false;
    bool disableFullScreenOptimization = false;
    bool isSandboxedGame = false;
    int32_t entertainmentAreaIdx = -1;
    bool aiDetectGameEventsEnabled = false;
    uint64_t aiSelectedAdapter = 0;
    int32_t aiEffectIntensity = 0;
    // The identity used for matching: the application's path, and for a game hosted by a runtime
    // the runtime's path and the name shown for the game.
    std::wstring bundlePath;
    std::wstring sandboxBundlePath;
    std::wstring sandboxName;
    bool startedByTracker = false;
};

}  // namespace Corvane
