#pragma once

#include "Source/Graphics/AnalysisTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace Audio {
class IAudioAnalyserDebugger;
}

namespace Qir {

// Turns screen content into light colours in the Video and Games modes.
class IGraphicsLightSynchronizer {
public:
    virtual ~IGraphicsLightSynchronizer() = default;

    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual unsigned GetCaptureOptionCount() = 0;
    virtual void SetCaptureOption(const std::string& optionName, const std::string& modeName) = 0;
    virtual void SetScreenCount(int count) = 0;
    virtual unsigned GetAreaCount() = 0;
    // Kept for the analyser's tuning interface; the analyser has nothing to tune on this platform.
    virtual void SetAnalyserParameter(int parameter, float value) = 0;
    virtual void SetMode(const std::string& modeName) = 0;
    virtual unsigned GetPreset() = 0;
    virtual void SetPreset(unsigned preset) = 0;
    virtual bool GetWithAudio() = 0;
    virtual void SetWithAudio(bool withAudio) = 0;
    // The colour about to leave an area's delay line; black when the option has no areas.
    virtual void GetAreaColor(unsigned area, double& r, double& g, double& b) = 0;
    virtual void SetTrimeanSamples(unsigned count) = 0;
    virtual void SetUseOpenCL(bool use) = 0;
    virtual bool GetUseOpenCL() = 0;
    virtual double GetAverageFps() = 0;
    virtual float GetSlowdownRatio() = 0;
    virtual void SetSyncDelay(int delay) = 0;
    virtual void SetBackgroundLighting(bool on, const std::string& modeName) = 0;
    virtual bool GetBackgroundLighting(const std::string& modeName) = 0;
    virtual void SetSmoothingSuspended(bool suspended) = 0;
    virtual void SetAudioDebugger(std::weak_ptr<Audio::IAudioAnalyserDebugger> debugger) = 0;
    virtual void GetAnalysedAreas(std::vector<Graphics::AnalyzedArea>& areas,
                                  std::vector<std::vector<Graphics::AnalyzedArea>>& displayAreas) = 0;
};

}  // namespace Qir
