#pragma once

#include <QObject>
#include <QVariantList>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "Source/Audio/IAudioAnalyser.h"

namespace Util {
class Executor;
}

namespace Corvane {

// One analysed capture area as the audio debug view shows it: its audio brightness and its
// rectangle in normalised coordinates.
struct AudioDebugArea {
    float audioBrightness = 0.0f;
    float x0 = 0.0f;
    float y0 = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};

// The view model of the Audio Debug window ("audioDebug"): the energy analysis of audio-assisted
// video sync and the audio brightness of every capture area. Analysis threads write with try-lock
// and drop an update while the GUI draws (between beginDraw and endDraw); the change signals are
// emitted on the GUI thread through the executor's main-thread tasks.
//
// It is the audio-analyser debugger that the graphics light synchroniser feeds in developer mode.
class AudioDebug : public QObject, public Audio::IAudioAnalyserDebugger {
    Q_OBJECT
    Q_PROPERTY(double ultimateEnergy READ GetUltimateEnergy NOTIFY dataChanged)
    Q_PROPERTY(double ultimateMaxEnergyDecayTarget READ GetUltimateMaxEnergyDecayTarget NOTIFY dataChanged)
    Q_PROPERTY(double flux READ GetFlux NOTIFY dataChanged)
    Q_PROPERTY(double fluxThreshold READ GetFluxThreshold NOTIFY dataChanged)
    Q_PROPERTY(double leftLoudness READ GetLeftLoudness NOTIFY dataChanged)
    Q_PROPERTY(double rightLoudness READ GetRightLoudness NOTIFY dataChanged)
    Q_PROPERTY(quint64 preheatDuration READ GetPreheatDuration NOTIFY dataChanged)
    Q_PROPERTY(quint64 totalPreheatDuration READ GetTotalPreheatDuration NOTIFY dataChanged)
    Q_PROPERTY(QVariantList areaList READ GetAreaList NOTIFY AreaListChanged)
    Q_PROPERTY(bool isDualMono READ GetIsDualMono NOTIFY dataChanged)

public:
    explicit AudioDebug(const std::shared_ptr<Util::Executor>& executor, QObject* parent = nullptr);

    // Analysis threads.
    void OnEnergyData(float flux, float ultimateEnergy, float ultimateMaxEnergyDecayTarget, float fluxThreshold,
                      float leftLoudness, float rightLoudness, uint64_t preheatDuration, uint64_t totalPreheatDuration,
                      bool dualMono) override;
    // The synchroniser's areas of one frame. Its area record carries no audio level, so every area
    // reads the low bound (an empty fill; the outlines are drawn).
    void OnAnalysedArea(const std::vector<Graphics::AnalyzedArea>& areas, float low, float high) override;
    void OnAnalysedArea(const std::vector<AudioDebugArea>& areas, float low, float high);

    Q_INVOKABLE void beginDraw() { mMutex.lock(); }
    Q_INVOKABLE void endDraw() { mMutex.unlock(); }

    double GetUltimateEnergy() const { return mUltimateEnergy; }
    double GetUltimateMaxEnergyDecayTarget() const { return mUltimateMaxEnergyDecayTarget; }
    double GetFlux() const { return mFlux; }
    double GetFluxThreshold() const { return mFluxThreshold; }
    double GetLeftLoudness() const { return mLeftLoudness; }
    double GetRightLoudness() const { return mRightLoudness; }
    quint64 GetPreheatDuration() const { return mPreheatDuration; }
    quint64 GetTotalPreheatDuration() const { return mTotalPreheatDuration; }
    QVariantList GetAreaList() const { return mAreaList; }
    bool GetIsDualMono() const { return mDualMono; }

signals:
    void AreaListChanged();
    void dataChanged();

private:
    std::mutex mMutex;
    float mUltimateEnergy = 0.0f;
    float mUltimateMaxEnergyDecayTarget = 0.0f;
    float mFlux = 0.0f;
    float mFluxThreshold = 0.0f;
    float mLeftLoudness = 0.0f;
    float mRightLoudness = 0.0f;
    uint64_t mPreheatDuration = 0;
    uint64_t mTotalPreheatDuration = 0;
    bool mDualMono = false;
    QVariantList mAreaList;
    std::shared_ptr<Util::Executor> mExecutor;
};

}  // namespace Corvane
