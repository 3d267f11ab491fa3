#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "Source/Light/SceneLightStates.h"
#include "Source/UI/SceneCardData.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/Scene.h"

namespace Corvane {

// The state of one light of a scene as it is written to the bridge (brightness 0..100).
using SceneLightState = Qir::SceneLightState;
using SceneLightStates = Qir::SceneLightStates;

// What the scene screens need of the light API: the scenes and lights of the selected area's zone,
// the scene requests and the live preview of single lights. The application core hands in the
// light API behind this interface.
class ISceneLightApi {
public:
    virtual ~ISceneLightApi() = default;

    // Empty when no area is selected, the area has no linked zone or the bridge has no such zone.
    virtual qirstream::SceneListPtr GetZoneScenes() = 0;
    virtual qirstream::LightListPtr GetZoneLights() = 0;

    virtual void CreateZoneScene(const std::string& name, const SceneLightStates& lights,
                                 const std::string& imageId) = 0;
    virtual void CreateZoneSceneFromColors(const std::string& name, const std::vector<SceneLightColor>& colors,
                                           const std::string& imageId) = 0;
    virtual void UpdateScene(const std::string& sceneId, const SceneLightStates& lights, const std::string& name) = 0;
    virtual void DeleteScene(const std::string& sceneId) = 0;
    virtual void RecallScene(const std::string& sceneId) = 0;
    virtual void RecallDynamicScene(const std::string& sceneId) = 0;

    virtual void SetLightBrightness(const std::string& lightId, float brightness) = 0;
    virtual void SetAreaBrightness(double brightness) = 0;
    virtual void SetLightColor(const std::string& lightId, double x, double y) = 0;
    virtual void SetLightGradient(const std::string& lightId, const std::vector<std::pair<double, double>>& points) = 0;
    virtual void SetLightColorAndBrightness(const std::string& lightId, double x, double y, double brightness) = 0;
    virtual void SetLightOn(const std::string& lightId, bool on) = 0;
};

}  // namespace Corvane
