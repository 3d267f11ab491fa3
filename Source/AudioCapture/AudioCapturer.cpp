#include "Source/AudioCapture/AudioCapturer.h"

#include "Source/Audio/AudioLog.h"
#include "Source/Audio/PlatformAudioService.h"
#include "Source/AudioCapture/LoopbackCaptureMethod.h"
#include "Source/AudioCapture/PulseCaptureMethod.h"
#include "Source/Config/CoreConfig.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/ICoreHandler.h"
#include "Source/Platform/TextConversions.h"

#include <algorithm>

namespace AudioCapture {

using Audio::AudioDevice;
using Audio::Log;

std::shared_ptr<IAudioCaptureMethod> CreateAudioCaptureMethod(AudioCapturer&,
                                                              const std::shared_ptr<Core::ICoreAccess>& access) {
    // Once the user has loaded the audio driver, played audio goes through "Corvane Audio" and is passed
    // on to the real output; without it the output's monitor is captured directly.
    auto platform =
        std::dynamic_pointer_cast<Audio::PlatformAudioService>(access ? access->GetAudioService() : nullptr);
    if (platform && !platform->FindLoopbackDevice().empty()) {
        return std::make_shared<LoopbackCaptureMethod>(std::move(platform));
    }
    return std::make_shared<PulseCaptureMethod>();
}

std::shared_ptr<AudioCapturer> AudioCapturer::Create(const std::shared_ptr<Core::ICoreAccess>& access,
                                                     std::int32_t& code) {
    AudioCapturerContext context;
    if (access) {
        context.audioService = access->GetAudioService();
        context.mainThreadQueue = Audio::QueueOn(access->GetExecutor());
        std::weak_ptr<Core::Config::ICoreConfigProvider> configuration = access->GetConfiguration();
        context.settings = [configuration] {
            AudioDeviceSettings settings;
            if (auto provider = configuration.lock()) {
                auto& core = provider->GetCoreConfig();
                settings.automaticAudioDevice = core.GetAutomaticAudioDevice();
                settings.preferredAudioDevice = core.GetPreferredAudioDevice();
            }
            return settings;
        };
        std::weak_ptr<Core::ICoreHandler> coreHandler = access->GetCoreHandler();
        context.reportAudioError = [coreHandler](CaptureError error) {
            if (auto handler = coreHandler.lock()) {
                handler->OnAudioError(static_cast<int>(error));
            }
        };
        // The core access owns this capturer: a strong reference here would keep both alive forever.
        std::weak_ptr<Core::ICoreAccess> weakAccess = access;
        context.createCaptureMethod = [weakAccess](AudioCapturer& capturer) {
            return CreateAudioCaptureMethod(capturer, weakAccess.lock());
        };
    }
    return Create(std::move(context), code);
}

std::shared_ptr<AudioCapturer> AudioCapturer::Create(AudioCapturerContext context, std::int32_t& code) {
    auto capturer = std::make_shared<AudioCapturer>();
    code = capturer->Init(std::move(context));
    if (code != 0) {
        return nullptr;
    }
    return capturer;
}

AudioCapturer::~AudioCapturer() {
    if (mCaptureMethod) {
        mCaptureMethod->Stop();
        if (mUsingDefaultDevice.exchange(false)) {
            mCaptureMethod->SetAudioDevice(mSelectedDevice);
        }
    }
}

std::int32_t AudioCapturer::Init(AudioCapturerContext newContext) {
    mContext = std::move(newContext);
    const AudioDeviceSettings settings = mContext.settings ? mContext.settings() : AudioDeviceSettings{};
    const std::wstring preferred = Util::ToWide(settings.preferredAudioDevice);
    if (mContext.audioService) {
        mContext.audioService->GetAudioDevices(mDevices);
    }
    if (mDevices.empty()) {
        Log("Error audio list is empty!");
        return static_cast<std::int32_t>(CaptureError::NoDevice);
    }
    bool useDefault = true;
    if (!settings.automaticAudioDevice) {
        const auto found = std::find_if(mDevices.begin(), mDevices.end(),
                                        [&](const AudioDevice& device) { return device.id == preferred; });
        if (found != mDevices.end()) {
            mSelectedDevice = *found;
            useDefault = false;
        }
    }
    const auto fallback =
        std::find_if(mDevices.begin(), mDevices.end(), [](const AudioDevice& device) { return device.isDefault; });
    if (fallback == mDevices.end()) {
        Log("Warning no default audio device is found!\n");
        return static_cast<std::int32_t>(CaptureError::NoDevice);
    }
    mDefaultDevice = *fallback;
    if (useDefault) {
        mSelectedDevice = mDefaultDevice;
    }
    mCaptureMethod = mContext.createCaptureMethod ? mContext.createCaptureMethod(*this) : nullptr;
    if (!mCaptureMethod) {
        return static_cast<std::int32_t>(CaptureError::NoDevice);
    }
    UpdateCapturedKind();
    const std::int32_t result = mCaptureMethod->Init(mSelectedDevice, weak_from_this());
    if (result != 0) {
        return result;
    }
    if (mContext.audioService) {
        mContext.audioService->RegisterAudioNotificationSink(shared_from_this());
    }
    return 0;
}

void AudioCapturer::UpdateCapturedKind() {
    const AudioDevice& captured = mUsingDefaultDevice ? mDefaultDevice : mSelectedDevice;
    mCapturingInput = !captured.isOutput;
}

void AudioCapturer::SetAudioDevice(const AudioDevice& device) {
    const bool changed = device.id != mSelectedDevice.id;
    mSelectedDevice = device;
    if (changed && !mUsingDefaultDevice && mCaptureMethod) {
        UpdateCapturedKind();
        mCaptureMethod->SetAudioDevice(device);
    }
}

void AudioCapturer::AddSink(std::weak_ptr<IAudioCaptureSink> sink) {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto added = sink.lock();
    for (const auto& entry : mSinks) {
        if (auto existing = entry.lock(); existing && existing == added) {
            Log("Trying to register an audio capture sink that is already registered!\n");
            return;
        }
    }
    mSinks.push_back(std::move(sink));
}

void AudioCapturer::RemoveSink(const IAudioCaptureSink* sink) {
    std::lock_guard<std::mutex> lock(mMutex);
    const auto found = std::find_if(mSinks.begin(), mSinks.end(), [&](const std::weak_ptr<IAudioCaptureSink>& entry) {
        return entry.lock().get() == sink;
    });
    if (found == mSinks.end()) {
        Log("Could not find audio capture sink to unregister!\n");
        return;
    }
    mSinks.erase(found);
}

void AudioCapturer::Start(bool keepSelectedDevice) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRateMeter.Reset();
        mRateMeter.SetName("AC");
    }
    if (!mCaptureMethod) {
        return;
    }
    if (!keepSelectedDevice && !mSelectedDevice.isOutput && mDefaultDevice.isOutput) {
        mUsingDefaultDevice = true;
        UpdateCapturedKind();
        mCaptureMethod->SetAudioDevice(mDefaultDevice);
    }
    mCaptureMethod->Start();
}

void AudioCapturer::Stop() {
    if (!mCaptureMethod) {
        return;
    }
    mCaptureMethod->Stop();
    if (mUsingDefaultDevice.exchange(false)) {
        UpdateCapturedKind();
        mCaptureMethod->SetAudioDevice(mSelectedDevice);
    }
}

double AudioCapturer::GetCaptureRate() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRateMeter.Rate();
}

float AudioCapturer::GetOverrunRatio() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mRateMeter.LateShare();
}

Audio::AudioInfo AudioCapturer::GetAudioInfo() {
    Audio::AudioInfo info;
    if (mCaptureMethod) {
        mCaptureMethod->GetAudioInfo(info.bitsPerSample, info.sampleRate, info.channels, info.format,
                                     info.bufferDurationMs);
    }
    return info;
}

void AudioCapturer::OnAudioDeviceAdded(const AudioDevice& device) {
    if (std::none_of(mDevices.begin(), mDevices.end(),
                     [&](const AudioDevice& entry) { return entry.id == device.id; })) {
        mDevices.push_back(device);
    }
}

void AudioCapturer::OnAudioDeviceRemoved(const AudioDevice& device) {
    const auto found =
        std::find_if(mDevices.begin(), mDevices.end(), [&](const AudioDevice& entry) { return entry.id == device.id; });
    if (found != mDevices.end()) {
        mDevices.erase(found);
    }
    if (mDevices.empty()) {
        return;
    }
    if (device.id == mDefaultDevice.id) {
        const auto fallback =
            std::find_if(mDevices.begin(), mDevices.end(), [](const AudioDevice& entry) { return entry.isDefault; });
        if (fallback == mDevices.end()) {
            Log("Warning no default audio device is found!\n");
            mDefaultDevice = mDevices.front();
        } else {
            mDefaultDevice = *fallback;
        }
        if (mUsingDefaultDevice && mCaptureMethod) {
            UpdateCapturedKind();
            mCaptureMethod->SetAudioDevice(mDefaultDevice);
        }
    }
    if (device.id == mSelectedDevice.id) {
        SetAudioDevice(mDefaultDevice);
    }
}

void AudioCapturer::OnDefaultAudioDeviceChanged(const AudioDevice& device) {
    for (auto& entry : mDevices) {
        entry.isDefault = entry.id == device.id;
    }
    mDefaultDevice = device;
    if (mUsingDefaultDevice && mCaptureMethod) {
        UpdateCapturedKind();
        mCaptureMethod->SetAudioDevice(mDefaultDevice);
    }
    if (mContext.settings && mContext.settings().automaticAudioDevice) {
        SetAudioDevice(device);
    }
}

void AudioCapturer::OnAudioDeviceChanged(const AudioDevice& device, std::int32_t) {
    const auto found =
        std::find_if(mDevices.begin(), mDevices.end(), [&](const AudioDevice& entry) { return entry.id == device.id; });
    if (found != mDevices.end()) {
        *found = device;
    }
    if (mSelectedDevice.id == device.id) {
        mSelectedDevice = device;
    }
    if (mDefaultDevice.id == device.id) {
        mDefaultDevice = device;
    }
}

void AudioCapturer::OnAudioInfo(std::uint32_t bitsPerSample, std::uint32_t sampleRate, std::uint32_t channels,
                                Audio::AudioSampleFormat format, double bufferDurationMs) {
    std::lock_guard<std::mutex> lock(mMutex);
    const Audio::AudioInfo info{bitsPerSample, sampleRate, channels, format, bufferDurationMs};
    for (const auto& entry : mSinks) {
        if (auto sink = entry.lock()) {
            sink->OnAudioInfo(info);
        }
    }
    mRateMeter = Util::RateMeter(Util::RateMeter::kUnlimitedWindow, bufferDurationMs / 1000.0, std::string());
}

void AudioCapturer::OnAudioData(const void* samples, std::uint32_t frames, float noiseFloor, float gain) {
    std::lock_guard<std::mutex> lock(mMutex);
    const Audio::AudioData data{samples, frames, noiseFloor, mCapturingInput.load(), gain};
    for (const auto& entry : mSinks) {
        if (auto sink = entry.lock()) {
            sink->OnAudioData(data);
        }
    }
    mRateMeter.RecordEvent();
}

void AudioCapturer::OnAudioDataError(CaptureError error) {
    std::vector<std::weak_ptr<IAudioCaptureSink>> copied;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        copied = mSinks;
    }
    if (!mContext.mainThreadQueue) {
        return;
    }
    auto report = mContext.reportAudioError;
    mContext.mainThreadQueue([error, copied = std::move(copied), report] {
        for (const auto& entry : copied) {
            if (auto sink = entry.lock()) {
                sink->OnAudioDataError(error);
            }
        }
        if (report) {
            report(error);
        }
    });
}

}  // namespace AudioCapture
