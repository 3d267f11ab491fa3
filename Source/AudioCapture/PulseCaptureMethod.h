#pragma once

#include "Source/Audio/PulseConnection.h"
#include "Source/Audio/WorkerSignals.h"
#include "Source/AudioCapture/CaptureHandlerLink.h"
#include "Source/AudioCapture/IAudioCaptureMethod.h"

#include "support/threads/Thread.h"

#include <atomic>
#include <chrono>
#include <mutex>

namespace AudioCapture {

// Captures from the sound server: everything played (the monitor of the default sink), one
// application (monitor streams of that application's sink inputs; the whole output while it plays
// nothing) or the default input (with a level correction for its volume). Buffers of 1024 stereo float
// frames at 48 kHz are handed over on the server loop's thread from one reused buffer. A lost server,
// sink or source is reconnected by the method's own thread; when capture has not come back within
// 5 seconds the handler hears SourceLost once, and capture resumes whenever the source returns.
class PulseCaptureMethod : public IAudioCaptureMethod {
public:
    static constexpr std::uint32_t kSampleRate = 48000;
    static constexpr std::uint32_t kChannels = 2;
    static constexpr std::uint32_t kFramesPerBuffer = 1024;
    static constexpr std::chrono::milliseconds kRecoveryTime{5000};
    static constexpr const char* kThreadName = "AudioCapture";

    PulseCaptureMethod();
    ~PulseCaptureMethod() override;

    std::int32_t Init(const Audio::AudioDevice& device, std::weak_ptr<IAudioCaptureMethodHandler> handler) override;
    void Start() override;
    void Stop() override;
    void SetAudioDevice(const Audio::AudioDevice& device) override;
    void GetAudioInfo(std::uint32_t& bitsPerSample, std::uint32_t& sampleRate, std::uint32_t& channels,
                      Audio::AudioSampleFormat& format, double& bufferDurationMs) override;

    // The source the method records from ("" while none); for the developer tool and tests.
    std::string CapturedSource();

private:
    struct Target {
        std::string source;
        std::uint32_t monitoredInput = PA_INVALID_INDEX;
        bool operator==(const Target&) const = default;
    };

    void RunWorker();
    void Wake(bool retarget, bool volume);
    bool ConnectLocked();
    void RetargetLocked();
    bool FindTargetLocked(Target& target);
    bool OpenStreamLocked(const Target& target);
    void CloseStreamLocked();
    void RefreshVolumeLocked();
    bool HealthyLocked();
    void ReportInfo();

    static void OnStreamState(pa_stream* stream, void* self);
    static void OnRead(pa_stream* stream, std::size_t bytes, void* self);

    // Serialises every change of connection, stream and device (main thread and the worker).
    std::mutex mControlMutex;
    Audio::AudioDevice mDevice;
    CaptureHandlerLink mHandler;
    std::shared_ptr<Audio::PulseConnection> mConnection;
    pa_stream* mStream = nullptr;
    Target mCurrent;
    bool mStarted = false;

    // Touched on the loop's thread while the stream exists.
    std::unique_ptr<float[]> mStaging;
    std::uint32_t mStagedFrames = 0;
    std::atomic<float> mGain{1.0f};
    std::atomic<float> mNoiseFloor{0.003f};
    std::atomic<bool> mStreamFailed{false};

    // Whether capture is down since `outageSince`, and whether the handler has heard of it.
    bool mOutage = false;
    bool mOutageReported = false;
    std::chrono::steady_clock::time_point mOutageSince;
    Audio::WorkerSignals mWakeUps;
    std::unique_ptr<support::Thread> mWorker;
};

}  // namespace AudioCapture
