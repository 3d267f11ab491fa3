#include "Source/Config/QirRect.h"

namespace Core::Config {

QirRect::QirRect(const Validator<float>& validator, float x0, float y0, float z0, float x1, float y1, float z1)
    : Rect(validator, x0, y0, x1, y1) {
    AddScalar<float>("Z0", z0, validator);
    AddScalar<float>("Z1", z1, validator);
}

}  // namespace Core::Config
