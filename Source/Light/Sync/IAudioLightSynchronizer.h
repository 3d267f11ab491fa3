#pragma once

#include <memory>

namespace Audio {
class IMusicAnalyserDebugger;
}

namespace Qir {

class IMusicConfig;

// Drives the lights in the Audio (music) mode.
class IAudioLightSynchronizer {
public:
    virtual ~IAudioLightSynchronizer() = default;

    virtual void Start() = 0;
    virtual void Stop() = 0;
    virtual void SetPreset(unsigned preset) = 0;
    virtual void GetChannelColor(int channel, double& r, double& g, double& b) = 0;
    virtual unsigned GetPalette() = 0;
    virtual void SetPalette(unsigned palette) = 0;
    virtual double GetAverageFps() = 0;
    virtual float GetSlowdownRatio() = 0;
    virtual std::shared_ptr<IMusicConfig> GetMusicConfig() = 0;
    virtual void SetMusicDebugger(std::weak_ptr<Audio::IMusicAnalyserDebugger> debugger) = 0;
};

}  // namespace Qir
