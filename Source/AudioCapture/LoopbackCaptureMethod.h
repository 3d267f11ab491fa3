#pragma once

#include "Source/Audio/PlatformAudioService.h"
#include "Source/Audio/PulseConnection.h"
#include "Source/Audio/WorkerSignals.h"
#include "Source/AudioCapture/CaptureHandlerLink.h"
#include "Source/AudioCapture/IAudioCaptureMethod.h"
#include "Source/AudioCapture/LoopbackPassThroughQueue.h"
#include "Source/AudioCapture/PulseCaptureMethod.h"
#include "Source/AudioCapture/WatchDogClient.h"

#include "support/threads/Thread.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace AudioCapture {

// Captures played audio through the loopback device "Corvane Audio": applications play into it, the
// method records its monitor (everything played into it) and hands those buffers to the handler, or,
// with an application chosen, the sum of that application's streams only. The same audio is passed
// through to the real output device (the default sink when capture starts, never the loopback device
// itself) at the output's rate and channel count, through a bounded queue; the pass-through follows
// the output device when the user picks another default, attaches a new one or removes it. The volume
// and mute the user sets on the loopback device are mirrored onto the output device. The watchdog
// helper is kept running and told when pass-through to an output starts and ends: it makes the
// loopback device the default output meanwhile, so that applications play into it. An input
// device is captured through the sound-server method. The chosen application's processes are taken
// when it is chosen; the streams they open and close later are followed. The handler gets buffers of
// 1024 float frames on the server loop's thread; the pass-through queues buffers of 10 ms, the period
// of a sound device, so that its start threshold of 10 buffers is a small delay.
class LoopbackCaptureMethod : public IAudioCaptureMethod {
public:
    static constexpr std::uint32_t kFramesPerBuffer = 1024;
    // Pass-through buffers per second of audio (10 ms each).
    static constexpr std::uint32_t kPassThroughBuffersPerSecond = 100;
    static constexpr std::uint8_t kMaxChannels = 8;
    static constexpr float kNoiseFloor = 0.003f;
    static constexpr const char* kThreadName = "LoopbackCapture";

    explicit LoopbackCaptureMethod(std::shared_ptr<Audio::PlatformAudioService> service);
    ~LoopbackCaptureMethod() override;

    std::int32_t Init(const Audio::AudioDevice& device, std::weak_ptr<IAudioCaptureMethodHandler> handler) override;
    void Start() override;
    void Stop() override;
    void SetAudioDevice(const Audio::AudioDevice& device) override;
    void GetAudioInfo(std::uint32_t& bitsPerSample, std::uint32_t& sampleRate, std::uint32_t& channels,
                      Audio::AudioSampleFormat& format, double& bufferDurationMs) override;

    // The sink the pass-through plays on ("" while none); for the developer tool and tests.
    std::string OutputDevice();

private:
    // One monitored playback stream of the chosen application.
    struct ApplicationStream {
        LoopbackCaptureMethod* owner = nullptr;
        pa_stream* stream = nullptr;
        std::uint32_t input = PA_INVALID_INDEX;
        std::unique_ptr<float[]> staging;
        std::uint32_t stagedFrames = 0;
        // Whole buffers waiting for the other streams, oldest at `first`.
        std::unique_ptr<float[]> pending;
        std::size_t first = 0;
        std::size_t waiting = 0;
        bool ended = false;
    };
    // Buffers a stream may run ahead of a late one before the late one counts as silent.
    static constexpr std::size_t kStreamLead = 4;

    bool ConnectLocked();
    bool RefreshLoopbackLocked();
    bool ValidLocked() const;
    std::int32_t DriverVersionLocked();
    void StartLocked();
    void StopLocked();
    void PrepareInputMethodLocked();
    void ChooseApplicationLocked();
    std::string FallbackOutputLocked(const std::vector<Audio::PulseSinkInfo>& sinks);
    void SetOutputLocked(const std::string& sinkName);
    // Tells the watchdog that pass-through now runs to `output` (PA_INVALID_INDEX: to none).
    void AnnounceOutputLocked(std::uint32_t output);
    void CopyOutputVolumeLocked(const Audio::PulseSinkInfo& output);
    // The device's monitor carries what is played after the device's own volume, which the output now
    // applies: the pass-through undoes it, so that the volume acts once.
    void UndoDeviceVolumeLocked(const pa_cvolume& deviceVolume);
    void MirrorVolumeLocked(const std::vector<Audio::PulseSinkInfo>& sinks);
    bool OpenCaptureLocked();
    bool OpenPlaybackLocked();
    // With the loop's lock held.
    void OpenApplicationStreamsLocked(const std::vector<std::uint32_t>& inputs);

    void FollowApplicationLocked();
    pa_stream* NewRecordStream(const char* name, std::uint32_t monitoredInput, std::uint32_t fragmentFrames,
                               pa_stream_notify_cb_t onState, pa_stream_request_cb_t onRead, void* userdata);
    void CloseStreamsLocked();

    void RunWorker();
    void Wake();
    void FollowDevicesLocked();
    void DefaultOutputChangedLocked(const std::string& newDefault);
    void RecoverLocked();
    void ReportFailureOnceLocked();

    void ReportInfo();

    // On the server loop's thread.
    static void OnStreamState(pa_stream* stream, void* self);
    static void OnApplicationStreamState(pa_stream* stream, void* entry);
    static void OnMixRead(pa_stream* stream, std::size_t bytes, void* self);
    static void OnApplicationRead(pa_stream* stream, std::size_t bytes, void* entry);
    static void OnWrite(pa_stream* stream, std::size_t bytes, void* self);
    void MixBufferCaptured();
    void PassThroughBufferCaptured();
    // Hands the output what it asks for from the pass-through queue.
    void WritePassThrough();
    void ApplicationBufferCaptured(ApplicationStream& entry);
    void DeliverApplicationMixes();
    void DeliverApplicationMix();

    // Serialises every change of device, connection and streams (callers and the worker).
    std::mutex mControlMutex;
    std::shared_ptr<Audio::PlatformAudioService> mService;
    Audio::AudioDevice mDevice;
    CaptureHandlerLink mHandler;
    bool mInitialised = false;
    std::shared_ptr<PulseCaptureMethod> mInputMethod;

    std::shared_ptr<Audio::PulseConnection> mConnection;
    Audio::PulseSinkInfo mLoopback;  // index PA_INVALID_INDEX while the device is missing
    std::string mApplicationToCapture;
    bool mStarted = false;
    std::string mOutputSink;
    std::uint32_t mOutputIndex = PA_INVALID_INDEX;
    std::set<std::uint32_t> mKnownSinks;
    std::string mLastDefaultSink;
    bool mSkipNextDefaultOutputChange = false;
    bool mFailureReported = false;
    std::unique_ptr<WatchDogClient> mWatchDog;
    std::uint32_t mAnnouncedOutput = PA_INVALID_INDEX;
    // The loopback device's volume and mute as last mirrored onto the output.
    pa_cvolume mMirroredVolume{};
    bool mMirroredMute = false;
    std::atomic<std::uint32_t> mRate{0};
    std::atomic<std::uint32_t> mChannels{0};

    // Streams and buffers, used on the loop's thread while the streams exist.
    pa_stream* mMixStream = nullptr;
    pa_stream* mPlayback = nullptr;
    std::vector<std::unique_ptr<ApplicationStream>> mApplicationStreams;
    bool mFiltered = false;
    std::unique_ptr<float[]> mMixStaging;
    std::unique_ptr<float[]> mPassThroughStaging;
    std::array<std::atomic<float>, kMaxChannels> mPassThroughGain{};
    std::uint32_t mMixFrames = 0;
    std::uint32_t mPassThroughFrames = 0;
    // Frames of one pass-through buffer at the current rate.
    std::uint32_t mPeriodFrames = 0;
    std::unique_ptr<float[]> mApplicationMix;
    std::unique_ptr<float[]> mSilence;
    LoopbackPassThroughQueue mQueue;
    // The playback stream waits, corked, until the queue's first buffers are handed over.
    bool mPlaybackCorked = false;
    std::atomic<bool> mStreamFailed{false};

    Audio::WorkerSignals mWakeUps;
    std::unique_ptr<support::Thread> mWorker;
};

}  // namespace AudioCapture
