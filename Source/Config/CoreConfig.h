#pragma once

#include "Source/Config/AppMode.h"
#include "Source/Config/BlackBarDetector.h"
#include "Source/Config/CaptureOption.h"
#include "Source/Config/EntertainmentGroup.h"
#include "Source/Config/List.h"

namespace Core::Config {

// The engine's settings, stored under "Core": capture, analysis, interpolation, simulator, log,
// audio device, the sync modes and the remembered entertainment areas.
class CoreConfig : public Section {
public:
    CoreConfig(bool useOpenCL, bool automaticDisplay, bool useSimulator, bool wasUsingSimulator,
               bool simulatorUseVornV2, float interpolationFPS, bool loggingEnabled, const AppMode& appMode,
               const List<Scalar<unsigned int>>& trimeanMaxSamples, unsigned int trimeanSamplesDefault,
               unsigned int blackThreshold, unsigned int desaturationFloor, unsigned int desaturationCeiling,
               unsigned int darknessThreshold, float darkSmoothingAlphaLFloor, float darkSmoothingAlphaLCeiling,
               float darkSmoothingAlphaABFloor, float darkSmoothingAlphaABCeiling, unsigned int syncDelay,
               bool downsizeCapture, bool automaticAudioDevice, const std::string& preferredAudioDevice,
               bool screenCaptureIsAsync, unsigned int screenCaptureMode, const BlackBarDetector& blackBarDetector,
               const List<CaptureOption>& captureOption, const List<EntertainmentGroup>& entertainmentGroup);

    std::unique_ptr<Field> Clone() const override { return std::make_unique<CoreConfig>(*this); }
    // After a file of another program version the capture layouts take their defaults.
    void FromJson(const JsonDocument& document, const JsonValue& value, const std::string& fileVersion,
                  const std::string& programVersion) override;

    CORVANE_CONFIG_ACCESSORS(bool, UseOpenCL)
    CORVANE_CONFIG_ACCESSORS(bool, AutomaticDisplay)
    CORVANE_CONFIG_ACCESSORS(bool, UseSimulator)
    CORVANE_CONFIG_ACCESSORS(bool, WasUsingSimulator)
    CORVANE_CONFIG_ACCESSORS(bool, SimulatorUseVornV2)
    CORVANE_CONFIG_ACCESSORS(float, InterpolationFPS)
    CORVANE_CONFIG_ACCESSORS(bool, LoggingEnabled)
    CORVANE_CONFIG_ACCESSORS(unsigned int, TrimeanSamplesDefault)
    CORVANE_CONFIG_ACCESSORS(bool, TrimeanDebugOutputValues)
    CORVANE_CONFIG_ACCESSORS(unsigned int, BlackThreshold)
    CORVANE_CONFIG_ACCESSORS(unsigned int, DesaturationFloor)
    CORVANE_CONFIG_ACCESSORS(unsigned int, DesaturationCeiling)
    CORVANE_CONFIG_ACCESSORS(unsigned int, DarknessThreshold)
    CORVANE_CONFIG_ACCESSORS(float, DarkSmoothingAlphaLFloor)
    CORVANE_CONFIG_ACCESSORS(float, DarkSmoothingAlphaLCeiling)
    CORVANE_CONFIG_ACCESSORS(float, DarkSmoothingAlphaABFloor)
    CORVANE_CONFIG_ACCESSORS(float, DarkSmoothingAlphaABCeiling)
    CORVANE_CONFIG_ACCESSORS(unsigned int, SyncDelay)
    CORVANE_CONFIG_ACCESSORS(bool, DownsizeCapture)
    CORVANE_CONFIG_ACCESSORS(bool, AutomaticAudioDevice)
    CORVANE_CONFIG_ACCESSORS(std::string, PreferredAudioDevice)
    CORVANE_CONFIG_ACCESSORS(bool, ScreenCaptureIsAsync)
    CORVANE_CONFIG_ACCESSORS(unsigned int, ScreenCaptureMode)
    CORVANE_CONFIG_ACCESSORS(std::string, ScreenCastRestoreToken)

    AppMode& GetAppMode() { return GetChildAs<AppMode>("AppMode"); }
    const AppMode& GetAppMode() const { return GetChildAs<AppMode>("AppMode"); }
    List<Scalar<unsigned int>>& GetTrimeanMaxSamples() {
        return GetChildAs<List<Scalar<unsigned int>>>("TrimeanMaxSamples");
    }
    const List<Scalar<unsigned int>>& GetTrimeanMaxSamples() const {
        return GetChildAs<List<Scalar<unsigned int>>>("TrimeanMaxSamples");
    }
    BlackBarDetector& GetBlackBarDetector() { return GetChildAs<BlackBarDetector>("BlackBarDetector"); }
    const BlackBarDetector& GetBlackBarDetector() const { return GetChildAs<BlackBarDetector>("BlackBarDetector"); }
    List<CaptureOption>& GetCaptureOptions() { return GetChildAs<List<CaptureOption>>("CaptureOption"); }
    const List<CaptureOption>& GetCaptureOptions() const { return GetChildAs<List<CaptureOption>>("CaptureOption"); }
    List<EntertainmentGroup>& GetEntertainmentGroups() {
        return GetChildAs<List<EntertainmentGroup>>("EntertainmentGroup");
    }
    const List<EntertainmentGroup>& GetEntertainmentGroups() const {
        return GetChildAs<List<EntertainmentGroup>>("EntertainmentGroup");
    }
};

}  // namespace Core::Config
