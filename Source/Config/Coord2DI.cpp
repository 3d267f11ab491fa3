#include "Source/Config/Coord2DI.h"

namespace Core::Config {

Coord2DI::Coord2DI(int x, int y) {
    AddScalar<int>("X", x);
    AddScalar<int>("Y", y);
}

}  // namespace Core::Config
