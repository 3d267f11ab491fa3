#include "Source/Config/Rect.h"

namespace Core::Config {

Rect::Rect(const Validator<float>& validator, float x0, float y0, float x1, float y1) {
    AddScalar<float>("X0", x0, validator);
    AddScalar<float>("Y0", y0, validator);
    AddScalar<float>("X1", x1, validator);
    AddScalar<float>("Y1", y1, validator);
}

bool Rect::Validate() const {
    // A comparison that involves a NaN fails.
    return ChildrenValid() && GetX0() <= GetX1() && GetY0() <= GetY1();
}

void Rect::ValidateOrReset() {
    if (!Validate()) {
        Reset();
    }
}

}  // namespace Core::Config
