#include "Source/UI/QirSceneLightApi.h"

#include "Source/Light/IQirAPI.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/UI/SceneCardData.h"

namespace Corvane {

namespace {

std::shared_ptr<Qir::IQirAPI> LightApi(const std::weak_ptr<Core::ICoreAccess>& coreAccess) {
    const auto core = coreAccess.lock();
    return core ? core->GetQirAPI() : nullptr;
}

}  // namespace

QirSceneLightApi::QirSceneLightApi(std::weak_ptr<Core::ICoreAccess> coreAccess) : mCoreAccess(std::move(coreAccess)) {}

qirstream::SceneListPtr QirSceneLightApi::GetZoneScenes() {
    const auto api = LightApi(mCoreAccess);
    return api ? api->GetLinkedZoneScenes() : nullptr;
}

qirstream::LightListPtr QirSceneLightApi::GetZoneLights() {
    const auto api = LightApi(mCoreAccess);
    return api ? api->GetLinkedZoneLights() : nullptr;
}

void QirSceneLightApi::CreateZoneScene(const std::string& name, const SceneLightStates& lights,
                                       const std::string& imageId) {
    if (const auto api = LightApi(mCoreAccess)) {
        api->CreateScene(name, lights, imageId);
    }
}

void QirSceneLightApi::CreateZoneSceneFromColors(const std::string& name, const std::vector<SceneLightColor>& colors,
                                                 const std::string& imageId) {
    const auto api = LightApi(mCoreAccess);
    if (!api) {
        return;
    }
    std::vector<Qir::PaletteColor> palette;
    palette.reserve(colors.size());
    for (const auto& colour : colors) {
        palette.push_back(Qir::PaletteColor{colour.brightness, colour.x, colour.y});
    }
    api->CreatePaletteScene(name, palette, imageId);
}

void QirSceneLightApi::UpdateScene(const std::string& sceneId, const SceneLightStates& lights,
                                   const std::string& name) {
    if (const auto api = LightApi(mCoreAccess)) {
        api->UpdateScene(sceneId, lights, name);
    }
}

void QirSceneLightApi::DeleteScene(const std::string& sceneId) {
    if (const auto api = LightApi(mCoreAccess)) {
        api->DeleteScene(sceneId);
    }
}

void QirSceneLightApi::RecallScene(const std::string& sceneId) {
    if (const auto api = LightApi(mCoreAccess)) {
        api->RecallScene(sceneId);
    }
}

void QirSceneLightApi::RecallDynamicScene(const std::string& sceneId) {
    if (const auto api = LightApi(mCoreAccess)) {
        api->RecallDynamicScene(sceneId);
    }
}

void QirSceneLightApi::SetLightBrightness(const std::string& lightId, float brightness) {
    if (const auto api = LightApi(mCoreAccess)) {
        api->SetLightBrightness(lightId, brightness);
    }
}

void QirSceneLightApi::SetAreaBrightness(double brightness) {
    if (const auto api = LightApi(mCoreAccess)) {
        api->SetAreaBrightness(brightness);
    }
}

void QirSceneLightApi::SetLightColor(const std::string& lightId, double x, double y) {
    if (const auto api = LightApi(mCoreAccess)) {
        api->SetLightColor(lightId, x, y);
    }
}

void QirSceneLightApi::SetLightGradient(const std::string& lightId,
                                        const std::vector<std::pair<double, double>>& points) {
    if (const auto api = LightApi(mCoreAccess)) {
        api->SetLightGradient(lightId, points);
    }
}

void QirSceneLightApi::SetLightColorAndBrightness(const std::string& lightId, double x, double y, double brightness) {
    if (const auto api = LightApi(mCoreAccess)) {
        api->SetLightColorAndBrightness(lightId, x, y, brightness);
    }
}

void QirSceneLightApi::SetLightOn(const std::string& lightId, bool on) {
    if (const auto api = LightApi(mCoreAccess)) {
        api->SetLightOn(lightId, on);
    }
}

}  // namespace Corvane
