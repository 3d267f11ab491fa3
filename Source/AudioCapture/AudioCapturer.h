#pragma once

#include "Source/Audio/IAudioNotificationSink.h"
#include "Source/Audio/RateMeter.h"
#include "Source/AudioCapture/AudioCapturerContext.h"
#include "Source/AudioCapture/IAudioCaptureMethodHandler.h"
#include "Source/AudioCapture/IAudioCapturer.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace Core {
class ICoreAccess;
}

namespace AudioCapture {

// The platform's capture method for a capturer, not initialised: the loopback method when "Corvane Audio"
// exists, else the method over the sound server's own monitors.
std::shared_ptr<IAudioCaptureMethod> CreateAudioCaptureMethod(AudioCapturer& capturer,
                                                              const std::shared_ptr<Core::ICoreAccess>& access);

// Chooses the device to capture from the settings and the audio service's list, drives the capture
// method and hands every format, buffer and error to its sinks (errors on the main thread). Follows
// the service's device notifications.
class AudioCapturer : public IAudioCapturer,
                      public Audio::IAudioNotificationSink,
                      public IAudioCaptureMethodHandler,
                      public std::enable_shared_from_this<AudioCapturer> {
public:
    static bool IsSupported() { return true; }
    // Makes and initialises the capturer over the program's services; empty with the code when Init
    // fails.
    static std::shared_ptr<AudioCapturer> Create(const std::shared_ptr<Core::ICoreAccess>& access, std::int32_t& code);
    static std::shared_ptr<AudioCapturer> Create(AudioCapturerContext context, std::int32_t& code);

    AudioCapturer() = default;
    ~AudioCapturer() override;

    std::int32_t Init(AudioCapturerContext context);

    void SetAudioDevice(const Audio::AudioDevice& device) override;
    const Audio::AudioDevice& GetAudioDevice() const override { return mSelectedDevice; }
    void AddSink(std::weak_ptr<IAudioCaptureSink> sink) override;
    void RemoveSink(const IAudioCaptureSink* sink) override;
    void Start(bool keepSelectedDevice) override;
    void Stop() override;
    double GetCaptureRate() override;
    float GetOverrunRatio() override;
    Audio::AudioInfo GetAudioInfo() override;

    void OnAudioDeviceAdded(const Audio::AudioDevice& device) override;
    void OnAudioDeviceRemoved(const Audio::AudioDevice& device) override;
    void OnDefaultAudioDeviceChanged(const Audio::AudioDevice& device) override;
    void OnAudioDeviceChanged(const Audio::AudioDevice& device, std::int32_t change) override;

    void OnAudioInfo(std::uint32_t bitsPerSample, std::uint32_t sampleRate, std::uint32_t channels,
                     Audio::AudioSampleFormat format, double bufferDurationMs) override;
    void OnAudioData(const void* samples, std::uint32_t frames, float noiseFloor, float gain) override;
    void OnAudioDataError(CaptureError error) override;

    const Audio::AudioDevice& GetDefaultDevice() const { return mDefaultDevice; }
    const std::vector<Audio::AudioDevice>& GetDevices() const { return mDevices; }

private:
    void UpdateCapturedKind();

    AudioCapturerContext mContext;
    std::shared_ptr<IAudioCaptureMethod> mCaptureMethod;
    std::vector<std::weak_ptr<IAudioCaptureSink>> mSinks;
    std::vector<Audio::AudioDevice> mDevices;
    std::mutex mMutex;
    std::atomic<bool> mUsingDefaultDevice{false};
    // Whether the device being captured is an input device, read on the capture thread.
    std::atomic<bool> mCapturingInput{false};
    Util::RateMeter mRateMeter;
    Audio::AudioDevice mSelectedDevice;
    Audio::AudioDevice mDefaultDevice;
};

}  // namespace AudioCapture
