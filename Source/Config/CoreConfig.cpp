#include "Source/Config/CoreConfig.h"

#include "Source/Config/LoadReport.h"

namespace Core::Config {

CoreConfig::CoreConfig(bool useOpenCL, bool automaticDisplay, bool useSimulator, bool wasUsingSimulator,
                       bool simulatorUseVornV2, float interpolationFPS, bool loggingEnabled, const AppMode& appMode,
                       const List<Scalar<unsigned int>>& trimeanMaxSamples, unsigned int trimeanSamplesDefault,
                       unsigned int blackThreshold, unsigned int desaturationFloor, unsigned int desaturationCeiling,
                       unsigned int darknessThreshold, float darkSmoothingAlphaLFloor, float darkSmoothingAlphaLCeiling,
                       float darkSmoothingAlphaABFloor, float darkSmoothingAlphaABCeiling, unsigned int syncDelay,
                       bool downsizeCapture, bool automaticAudioDevice, const std::string& preferredAudioDevice,
                       bool screenCaptureIsAsync, unsigned int screenCaptureMode,
                       const BlackBarDetector& blackBarDetector, const List<CaptureOption>& captureOption,
                       const List<EntertainmentGroup>& entertainmentGroup) {
    AddScalar<bool>("UseOpenCL", useOpenCL, NoModification<bool>());
    AddScalar<bool>("AutomaticDisplay", automaticDisplay);
    AddScalar<bool>("UseSimulator", useSimulator);
    AddScalar<bool>("WasUsingSimulator", wasUsingSimulator);
    AddScalar<bool>("SimulatorUseVornV2", simulatorUseVornV2);
    AddScalar<float>("InterpolationFPS", interpolationFPS);
    AddScalar<bool>("LoggingEnabled", loggingEnabled);
    AddClone("AppMode", appMode);
    AddClone("TrimeanMaxSamples", trimeanMaxSamples);
    const unsigned int lastLevel = static_cast<unsigned int>(trimeanMaxSamples.Size()) - 1u;
    AddScalar<unsigned int>("TrimeanSamplesDefault", trimeanSamplesDefault, Maximum<unsigned int>(lastLevel));
    AddScalar<bool>("TrimeanDebugOutputValues", false);
    AddScalar<unsigned int>("BlackThreshold", blackThreshold, BetweenSigned(0, 255));
    AddScalar<unsigned int>("DesaturationFloor", desaturationFloor, BetweenSigned(0, 255));
    AddScalar<unsigned int>("DesaturationCeiling", desaturationCeiling, BetweenSigned(0, 255));
    AddScalar<unsigned int>("DarknessThreshold", darknessThreshold, BetweenSigned(0, 255));
    AddScalar<float>("DarkSmoothingAlphaLFloor", darkSmoothingAlphaLFloor, Between<float>(0.0f, 1.0f));
    AddScalar<float>("DarkSmoothingAlphaLCeiling", darkSmoothingAlphaLCeiling, Between<float>(0.0f, 1.0f));
    AddScalar<float>("DarkSmoothingAlphaABFloor", darkSmoothingAlphaABFloor, Between<float>(0.0f, 1.0f));
    AddScalar<float>("DarkSmoothingAlphaABCeiling", darkSmoothingAlphaABCeiling, Between<float>(0.0f, 1.0f));
    AddScalar<unsigned int>("SyncDelay", syncDelay, BetweenSigned(0, 9000));
    AddScalar<bool>("DownsizeCapture", downsizeCapture);
    AddScalar<std::string>("PreferredAudioDevice", preferredAudioDevice);
    AddScalar<bool>("AutomaticAudioDevice", automaticAudioDevice);
    AddScalar<bool>("ScreenCaptureIsAsync", screenCaptureIsAsync);
    AddScalar<unsigned int>("ScreenCaptureMode", screenCaptureMode);
    // The desktop portal's restore token of the last granted screen cast (Wayland), so that the
    // permission dialog is shown once; empty until the first grant.
    AddScalar<std::string>("ScreenCastRestoreToken", std::string());
    AddClone("BlackBarDetector", blackBarDetector);
    AddClone("CaptureOption", captureOption);
    AddClone("EntertainmentGroup", entertainmentGroup);
}

void CoreConfig::FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                          const std::string& programVersion) {
    Section::FromJson(document, value, fileVersion, programVersion);
    if (VersionDiffers(fileVersion, programVersion)) {
        LoadReport::PathSegment segment("CaptureOption");
        LoadReport::Note("written by version " + fileVersion + ", capture layouts of this version used");
        GetCaptureOptions().Reset();
    }
}

}  // namespace Core::Config
