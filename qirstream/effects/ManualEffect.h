#pragma once

#include "qirstream/effects/Effect.h"

#include <map>
#include <string>

namespace qirstream {

// An effect whose colours are written from outside, one per light id. A light
// without a stored colour is left to the lower layers.
class ManualEffect : public Effect {
public:
    ManualEffect(const std::string& name, uint32_t layer);
    ~ManualEffect() override = default;

    std::string GetTypeName() const override;
    void Render() override {}
    Color GetColor(const LightPtr& light) override;

    // Replaces the colour stored for the light id.
    void SetColor(const std::string& lightId, const Color& color);

private:
    std::map<std::string, Color> colors_;
};

} // namespace qirstream
