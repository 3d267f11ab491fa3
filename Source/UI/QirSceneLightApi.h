#pragma once

#include "Source/UI/ISceneLightApi.h"

#include <memory>

namespace Core {
class ICoreAccess;
}

namespace Corvane {

// The scene screens' view of the light API: each call goes to the light API the core holds at that
// moment (it is made anew when the network returns), and does nothing while there is none.
class QirSceneLightApi : public ISceneLightApi {
public:
    explicit QirSceneLightApi(std::weak_ptr<Core::ICoreAccess> coreAccess);

    qirstream::SceneListPtr GetZoneScenes() override;
    qirstream::LightListPtr GetZoneLights() override;
    void CreateZoneScene(const std::string& name, const SceneLightStates& lights, const std::string& imageId) override;
    void CreateZoneSceneFromColors(const std::string& name, const std::vector<SceneLightColor>& colors,
                                   const std::string& imageId) override;
    void UpdateScene(const std::string& sceneId, const SceneLightStates& lights, const std::string& name) override;
    void DeleteScene(const std::string& sceneId) override;
    void RecallScene(const std::string& sceneId) override;
    void RecallDynamicScene(const std::string& sceneId) override;
    void SetLightBrightness(const std::string& lightId, float brightness) override;
    void SetAreaBrightness(double brightness) override;
    void SetLightColor(const std::string& lightId, double x, double y) override;
    void SetLightGradient(const std::string& lightId, const std::vector<std::pair<double, double>>& points) override;
    void SetLightColorAndBrightness(const std::string& lightId, double x, double y, double brightness) override;
    void SetLightOn(const std::string& lightId, bool on) override;

private:
    std::weak_ptr<Core::ICoreAccess> mCoreAccess;
};

}  // namespace Corvane
