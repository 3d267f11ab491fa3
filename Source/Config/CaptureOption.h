#pragma once

#include "Source/Config/List.h"
#include "Source/Config/QirArea.h"

namespace Core::Config {

// A named capture layout made for a number of screens. Name, type and screen count never change
// after construction; only the areas follow the file.
class CaptureOption : public Section {
public:
    // Empty name, type 0, screen count 0, no areas: the element prototype of layout lists.
    CaptureOption();
    CaptureOption(const std::string& name, unsigned int type, unsigned int screenCount, const List<QirArea>& areas);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<CaptureOption>(*this); }

    CORVANE_CONFIG_ACCESSORS(std::string, Name)
    CORVANE_CONFIG_ACCESSORS(unsigned int, Type)
    CORVANE_CONFIG_ACCESSORS(unsigned int, ScreenCount)

    List<QirArea>& GetAreas() { return GetChildAs<List<QirArea>>("Areas"); }
    const List<QirArea>& GetAreas() const { return GetChildAs<List<QirArea>>("Areas"); }
};

}  // namespace Core::Config
