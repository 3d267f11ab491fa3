#pragma once

#include "Source/Config/Rect.h"

namespace Core::Config {

// A box in the lights' entertainment space, each coordinate from -1 to 1; the corners may come in
// any order.
class QirRect : public Rect {
public:
    QirRect(const Validator<float>& validator, float x0, float y0, float z0, float x1, float y1, float z1);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<QirRect>(*this); }
    bool Validate() const override { return ChildrenValid(); }

    CORVANE_CONFIG_ACCESSORS(float, Z0)
    CORVANE_CONFIG_ACCESSORS(float, Z1)
};

}  // namespace Core::Config
