#include "Source/Config/VideoPreset.h"

#include "Source/Config/LoadReport.h"

namespace Core::Config {

VideoPreset::VideoPreset(const std::string& name, unsigned int colorsCompareTreshold, float alphaAB, float alphaL) {
    AddScalar<std::string>("Name", name, NoModification<std::string>());
    AddScalar<float>("Alpha_AB", alphaAB);
    AddScalar<float>("Alpha_L", alphaL);
    AddScalar<unsigned int>("ColorsCompareTreshold", colorsCompareTreshold);
}

void VideoPreset::FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                           const std::string& programVersion) {
    Section::FromJson(document, value, fileVersion, programVersion);
    if (VersionDiffers(fileVersion, programVersion)) {
        LoadReport::Note("written by version " + fileVersion + ", preset values of this version used");
        Reset();
    }
}

}  // namespace Core::Config
