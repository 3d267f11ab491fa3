#pragma once

#include "Source/Config/Section.h"

namespace Core::Config {

// An integer screen point.
class Coord2DI : public Section {
public:
    Coord2DI(int x, int y);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<Coord2DI>(*this); }

    CORVANE_CONFIG_ACCESSORS(int, X)
    CORVANE_CONFIG_ACCESSORS(int, Y)
};

}  // namespace Core::Config
