#include "Source/Config/AppMode.h"

namespace Core::Config {

AppMode::AppMode(const std::string& modeName, const VideoConfig& video, const VideoConfig& games,
                 const MusicConfig& music) {
    AddScalar<std::string>("Default", modeName, &AppMode::ValidateModeName);
    AddClone("Video", video);
    AddClone("Games", games);
    AddClone("Music", music);
}

std::string AppMode::ValidateModeName(const std::string& current, const std::string& proposed) {
    if (proposed == "Video" || proposed == "Games" || proposed == "Music" || proposed == "Scenes") {
        return proposed;
    }
    return current;
}

}  // namespace Core::Config
