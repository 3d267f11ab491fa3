#pragma once

#include "Source/Config/Section.h"

namespace Core::Config {

// A rectangle by two opposite corners (X0, Y0) and (X1, Y1); as a screen rectangle, fractions of the
// screen from 0 to 1. Valid when X0 <= X1 and Y0 <= Y1.
class Rect : public Section {
public:
    Rect(const Validator<float>& validator, float x0, float y0, float x1, float y1);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<Rect>(*this); }
    bool Validate() const override;
    // An invalid rectangle goes back to its default as a whole.
    void ValidateOrReset() override;

    CORVANE_CONFIG_ACCESSORS(float, X0)
    CORVANE_CONFIG_ACCESSORS(float, Y0)
    CORVANE_CONFIG_ACCESSORS(float, X1)
    CORVANE_CONFIG_ACCESSORS(float, Y1)

protected:
    bool ChildrenValid() const { return Section::Validate(); }
};

}  // namespace Core::Config
