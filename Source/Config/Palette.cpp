#include "Source/Config/Palette.h"

namespace Core::Config {

Palette::Palette() : Palette(List<Scalar<unsigned int>>(), List<Scalar<float>>()) {}

Palette::Palette(const List<Scalar<unsigned int>>& colours, const List<Scalar<float>>& pickerPositions) {
    AddClone("Palette", colours);
    AddClone("UV", pickerPositions);
}

}  // namespace Core::Config
