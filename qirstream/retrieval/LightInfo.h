#pragma once

#include "qirstream/model/Light.h"

namespace qirstream {

// A light as the version 1 parser reads it: a plain light plus its raw
// version 1 brightness (0 to 254). Only copies made with Clone, which are
// plain lights, reach the bridge model.
class LightInfo : public Light {
public:
    LightInfo() = default;
    ~LightInfo() override = default;

    double GetBrightness() const { return RawBrightness; }
    void SetBrightness(double brightness) { RawBrightness = brightness; }

private:
    double RawBrightness = 0.0;
};

} // namespace qirstream
