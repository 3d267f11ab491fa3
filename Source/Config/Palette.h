#pragma once

#include "Source/Config/List.h"
#include "Source/Config/Section.h"

namespace Core::Config {

// One colour palette of the music mode: three colour elements (red, green, blue, 0 to 255) and two
// picker coordinates per colour.
class Palette : public Section {
public:
    // Both lists empty, without validation: the element prototype of palette lists.
    Palette();
    Palette(const List<Scalar<unsigned int>>& colours, const List<Scalar<float>>& pickerPositions);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<Palette>(*this); }

    List<Scalar<unsigned int>>& GetColours() { return GetChildAs<List<Scalar<unsigned int>>>("Palette"); }
    const List<Scalar<unsigned int>>& GetColours() const { return GetChildAs<List<Scalar<unsigned int>>>("Palette"); }
    List<Scalar<float>>& GetPickerPositions() { return GetChildAs<List<Scalar<float>>>("UV"); }
    const List<Scalar<float>>& GetPickerPositions() const { return GetChildAs<List<Scalar<float>>>("UV"); }
};

}  // namespace Core::Config
