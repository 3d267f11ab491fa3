#include "Source/Config/BlackBarDetector.h"

#include "Source/Config/ConfigPlatform.h"
#include "Source/Config/LoadReport.h"

namespace Core::Config {

BlackBarDetector::BlackBarDetector(unsigned int historySize, unsigned int colorThreshold, float leftOffsetRatio,
                                   float rightOffsetRatio, float topOffsetRatio, float bottomOffsetRatio,
                                   float rowSizeRatio) {
    AddScalar<unsigned int>("HistorySize", historySize);
    AddScalar<unsigned int>("ColorThreshold", colorThreshold);
    AddScalar<float>("LeftOffsetRatio", leftOffsetRatio);
    AddScalar<float>("RightOffsetRatio", rightOffsetRatio);
    AddScalar<float>("TopOffsetRatio", topOffsetRatio);
    AddScalar<float>("BottomOffsetRatio", bottomOffsetRatio);
    AddScalar<float>("RowSizeRatio", rowSizeRatio);
}

void BlackBarDetector::FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                                const std::string& programVersion) {
    Section::FromJson(document, value, fileVersion, programVersion);
    const auto version = Corvane::Config::Platform::ParseVersion(fileVersion);
    if (version.major == 1 && version.minor >= 1 && version.minor <= 5) {
        LoadReport::PathSegment segment("RowSizeRatio");
        LoadReport::Note("written by version " + fileVersion + ", default used");
        ResetRowSizeRatio();
    }
}

}  // namespace Core::Config
