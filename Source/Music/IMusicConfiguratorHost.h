#pragma once

#include <memory>

namespace Corvane {

// The audio light synchroniser's interface for configuration changes.
class IMusicConfigListener {
public:
    virtual ~IMusicConfigListener() = default;
    // Re-reads the tuning values of the music section and of the active preset.
    virtual void ReloadMusicConfig() = 0;
    // Rebuilds the palette colours from the built-in table and the stored palettes.
    virtual void ReloadPalettes() = 0;
};

// What the music configurator needs of the application object once it is initialised.
class IMusicConfiguratorHost {
public:
    virtual ~IMusicConfiguratorHost() = default;
    virtual void TrackEvent(unsigned int eventId) = 0;
    // The application's selected music palette ("colorPaletteIndex").
    virtual int GetColorPaletteIndex() = 0;
    virtual void SetColorPaletteIndex(int index) = 0;
    virtual std::shared_ptr<IMusicConfigListener> GetMusicConfig() = 0;
};

}  // namespace Corvane
