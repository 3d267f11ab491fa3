#pragma once

#include "Source/Platform/Rect.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace Core {

// One light's colour in a scene: brightness (0 to 1), CIE x, CIE y.
using SceneLightColour = std::array<float, 3>;
// Scene id to the colours of that scene's lights.
using SceneLightData = std::map<std::string, std::vector<SceneLightColour>>;

// How the services report to the application; the application object implements it and the
// service locator keeps it weakly. No lock is taken here.
class ICoreHandler {
public:
    virtual ~ICoreHandler() = default;

    // An audio start or audio data problem, or its end (code 4). Always on the GUI thread.
    virtual void OnAudioError(int code) = 0;
    // The capture zone the user chose; zero area when none. Called from the analysis threads.
    virtual Util::TRect<int> GetCaptureZone() = 0;
    // Fills the map with the per-light records of the application's scenes.
    virtual void GetSceneLightData(SceneLightData& scenes) = 0;
};

}  // namespace Core
