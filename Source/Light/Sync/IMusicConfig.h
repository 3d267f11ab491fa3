#pragma once

namespace Qir {

// Lets the music settings screen make the audio light synchroniser re-read what it changed.
class IMusicConfig {
public:
    virtual ~IMusicConfig() = default;
    virtual void ReloadMusicSettings() = 0;
    virtual void ReloadPalettes() = 0;
};

}  // namespace Qir
