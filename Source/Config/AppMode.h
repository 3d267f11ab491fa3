#pragma once

#include "Source/Config/MusicConfig.h"
#include "Source/Config/VideoConfig.h"

namespace Core::Config {

// The sync mode in use ("Default") and the settings of the video, games and music modes.
class AppMode : public Section {
public:
    AppMode(const std::string& modeName, const VideoConfig& video, const VideoConfig& games, const MusicConfig& music);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<AppMode>(*this); }

    // Accepts exactly "Video", "Games", "Music" or "Scenes"; any other text keeps the current name.
    static std::string ValidateModeName(const std::string& current, const std::string& proposed);

    CORVANE_CONFIG_ACCESSORS(std::string, Default)

    VideoConfig& GetVideo() { return GetChildAs<VideoConfig>("Video"); }
    const VideoConfig& GetVideo() const { return GetChildAs<VideoConfig>("Video"); }
    VideoConfig& GetGames() { return GetChildAs<VideoConfig>("Games"); }
    const VideoConfig& GetGames() const { return GetChildAs<VideoConfig>("Games"); }
    MusicConfig& GetMusic() { return GetChildAs<MusicConfig>("Music"); }
    const MusicConfig& GetMusic() const { return GetChildAs<MusicConfig>("Music"); }
};

}  // namespace Core::Config
