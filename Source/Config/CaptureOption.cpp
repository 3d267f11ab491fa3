#include "Source/Config/CaptureOption.h"

namespace Core::Config {

CaptureOption::CaptureOption() : CaptureOption("", 0, 0, List<QirArea>()) {}

CaptureOption::CaptureOption(const std::string& name, unsigned int type, unsigned int screenCount,
                             const List<QirArea>& areas) {
    AddScalar<std::string>("Name", name, NoModification<std::string>());
    AddScalar<unsigned int>("Type", type, NoModification<unsigned int>());
    AddScalar<unsigned int>("ScreenCount", screenCount, NoModification<unsigned int>());
    AddClone("Areas", areas);
}

}  // namespace Core::Config
