#pragma once

#include "Source/Light/Sync/GraphicsAreaColorPipeline.h"
#include "Source/Light/Sync/GraphicsLightSynchronizer.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Core::Config {
class ICoreConfigProvider;
class VideoConfig;
}  // namespace Core::Config

namespace Qir {

// The Video and Games synchroniser's part of the configuration: what it reads when it starts, and
// the settings the user changes through it, written back. Modes are "Video" and "Games".
class GraphicsSyncSettings {
public:
    static constexpr const char* kVideo = "Video";
    static constexpr const char* kGames = "Games";

    explicit GraphicsSyncSettings(std::shared_ptr<Core::Config::ICoreConfigProvider> configuration);

    // The file of the debug record (TrimeanDebugRecord) when the settings ask for one, else empty.
    std::string DebugFile() const;
    // The loop's rate (InterpolationFPS), within 1 to 120 passes a second.
    float LoopRate() const;
    // The level below which a colour is black, from 0 to 1.
    double BlackThreshold() const;
    std::int32_t SyncDelay() const;
    std::uint32_t DarknessThreshold() const;
    DarkColorTables DarkTables() const;
    std::string DefaultMode() const;

    // The capture options with their areas, each area with its streaming effect and a delay line of
    // `delayCapacity` colours.
    std::vector<GraphicsLightSynchronizer::CaptureArea> CaptureAreas(std::int32_t delayCapacity) const;
    std::uint32_t CaptureOptionCount() const;
    // A mode's settings but for the index of its capture option, whose name is `captureOption`.
    GraphicsLightSynchronizer::ModeSettings Mode(const std::string& mode, std::string& captureOption) const;
    unsigned DefaultPreset(const std::string& mode) const;
    std::size_t PresetCount(const std::string& mode) const;

    void SetDefaultPreset(const std::string& mode, unsigned preset);
    void SetWithAudio(const std::string& mode, bool withAudio);
    void SetBackgroundLighting(const std::string& mode, bool on);
    void SetSyncDelay(unsigned delay);

private:
    Core::Config::VideoConfig& Section(const std::string& mode) const;

    std::shared_ptr<Core::Config::ICoreConfigProvider> mConfiguration;
};

}  // namespace Qir
