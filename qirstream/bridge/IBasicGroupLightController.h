#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace qirstream {

class Bridge;

// Switches, dims and colours the lights of the active bridge's selected entertainment group
// over REST, outside the entertainment stream.
class IBasicGroupLightController {
public:
    enum LightPreset : std::int32_t {
        LIGHT_PRESET_0 = 0,
        LIGHT_PRESET_1 = 1,
        LIGHT_PRESET_2 = 2,
        LIGHT_PRESET_3 = 3,
    };

    virtual ~IBasicGroupLightController() = default;

    virtual void SetActiveBridge(std::shared_ptr<Bridge> bridge) = 0;
    virtual void SetOn(bool on) = 0;
    virtual void SetBrightness(double brightness) = 0;
    virtual void SetColor(double x, double y) = 0;
    virtual void SetPreset(LightPreset preset, bool keepOnState) = 0;
    virtual void SetBrightnessAndColor(double brightness, double x, double y, bool keepOnState) = 0;
    virtual void SetScene(const std::string& sceneId) = 0;
};

} // namespace qirstream
