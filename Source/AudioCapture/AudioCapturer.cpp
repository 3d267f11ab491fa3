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
    if (captureMethod) {
        captureMethod->Stop();
        if (usingDefaultDevice.exchange(false)) {
            captureMethod->SetAudioDevice(selectedDevice);
        }
    }
}

std::int32_t AudioCapturer::Init(AudioCapturerContext newContext) {
    context = std::move(newContext);
    const AudioDeviceSettings settings = context.settings ? context.settings() : AudioDeviceSettings{};
    const std::wstring preferred = Util::ToWide(settings.preferredAudioDevice);
    if (context.audioService) {
        context.audioService->GetAudioDevices(devices);
    }
    if (devices.empty()) {
        Log("Error audio list is empty!");
        return static_cast<std::int32_t>(CaptureError::NoDevice);
    }
    bool useDefault = true;
    if (!settings.automaticAudioDevice) {
        const auto found = std::find_if(devices.begin(), devices.end(),
                                        [&](const AudioDevice& device) { return device.id == preferred; });
        if (found != devices.end()) {
            selectedDevice = *found;
            useDefault = false;
        }
    }
    const auto fallback =
        std::find_if(devices.begin(), devices.end(), [](const AudioDevice& device) { return device.isDefault; });
    if (fallback == devices.end()) {
        Log("Warning no default audio device is found!\n");
        return static_cast<std::int32_t>(CaptureError::NoDevice);
    }
    defaultDevice = *fallback;
    if (useDefault) {
        selectedDevice = defaultDevice;
    }
    captureMethod = context.createCaptureMethod ? context.createCaptureMethod(*this) : nullptr;
    if (!captureMethod) {
        return static_cast<std::int32_t>(CaptureError::NoDevice);
    }
    UpdateCapturedKind();
    const std::int32_t result = captureMethod->Init(selectedDevice, weak_from_this());
    if (result != 0) {
        return result;
    }
    if (context.audioService) {
        context.audioService->RegisterAudioNotificationSink(shared_from_this());
    }
    return 0;
}

void AudioCapturer::UpdateCapturedKind() {
    const AudioDevice& captured = usingDefaultDevice ? defaultDevice : selectedDevice;
    capturingInput = !captured.isOutput;
}

void AudioCapturer::SetAudioDevice(const AudioDevice& device) {
    const bool changed = device.id != selectedDevice.id;
    selectedDevice = device;
    if (changed && !usingDefaultDevice && captureMethod) {
        UpdateCapturedKind();
        captureMethod->SetAudioDevice(device);
    }
}

void AudioCapturer::AddSink(std::weak_ptr<IAudioCaptureSink> sink) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto added = sink.lock();
    for (const auto& entry : sinks) {
        if (auto existing = entry.lock(); existing && existing == added) {
            Log("Trying to register an audio capture sink that is already registered!\n");
            return;
        }
    }
    sinks.push_back(std::move(sink));
}

void AudioCapturer::RemoveSink(const IAudioCaptureSink* sink) {
    std::lock_guard<std::mutex> lock(mutex);
    const auto found = std::find_if(sinks.begin(), sinks.end(), [&](const std::weak_ptr<IAudioCaptureSink>& entry) {
        return entry.lock().get() == sink;
    });
    if (found == sinks.end()) {
        Log("Could not find audio capture sink to unregister!\n");
        return;
    }
    sinks.erase(found);
}

void AudioCapturer::Start(bool keepSelectedDevice) {
    {
        std::lock_guard<std::mutex> lock(mutex);
        rateMeter.Reset();
        rateMeter.SetName("AC");
    }
    if (!captureMethod) {
        return;
    }
    if (!keepSelectedDevice && !selectedDevice.isOutput && defaultDevice.isOutput) {
        usingDefaultDevice = true;
        UpdateCapturedKind();
        captureMethod->SetAudioDevice(defaultDevice);
    }
    captureMethod->Start();
}

void AudioCapturer::Stop() {
    if (!captureMethod) {
        return;
    }
    captureMethod->Stop();
    if (usingDefaultDevice.exchange(false)) {
        UpdateCapturedKind();
        captureMethod->SetAudioDevice(selectedDevice);
    }
}

double AudioCapturer::GetCaptureRate() {
    std::lock_guard<std::mutex> lock(mutex);
    return rateMeter.Rate();
}

float AudioCapturer::GetOverrunRatio() {
    std::lock_guard<std::mutex> lock(mutex);
    return rateMeter.LateShare();
}

Audio::AudioInfo AudioCapturer::GetAudioInfo() {
    Audio::AudioInfo info;
    if (captureMethod) {
        captureMethod->GetAudioInfo(info.bitsPerSample, info.sampleRate, info.channels, info.format,
                                    info.bufferDurationMs);
    }
    return info;
}

void AudioCapturer::OnAudioDeviceAdded(const AudioDevice& device) {
    if (std::none_of(devices.begin(), devices.end(), [&](const AudioDevice& entry) { return entry.id == device.id; })) {
        devices.push_back(device);
    }
}

void AudioCapturer::OnAudioDeviceRemoved(const AudioDevice& device) {
    const auto found =
        std::find_if(devices.begin(), devices.end(), [&](const AudioDevice& entry) { return entry.id == device.id; });
    if (found != devices.end()) {
        devices.erase(found);
    }
    if (devices.empty()) {
        return;
    }
    if (device.id == defaultDevice.id) {
        const auto fallback =
            std::find_if(devices.begin(), devices.end(), [](const AudioDevice& entry) { return entry.isDefault; });
        if (fallback == devices.end()) {
            Log("Warning no default audio device is found!\n");
            defaultDevice = devices.front();
        } else {
            defaultDevice = *fallback;
        }
        if (usingDefaultDevice && captureMethod) {
            UpdateCapturedKind();
            captureMethod->SetAudioDevice(defaultDevice);
        }
    }
    if (device.id == selectedDevice.id) {
        SetAudioDevice(defaultDevice);
    }
}

void AudioCapturer::OnDefaultAudioDeviceChanged(const AudioDevice& device) {
    for (auto& entry : devices) {
        entry.isDefault = entry.id == device.id;
    }
    defaultDevice = device;
    if (usingDefaultDevice && captureMethod) {
        UpdateCapturedKind();
        captureMethod->SetAudioDevice(defaultDevice);
    }
    if (context.settings && context.settings().automaticAudioDevice) {
        SetAudioDevice(device);
    }
}

void AudioCapturer::OnAudioDeviceChanged(const AudioDevice& device, std::int32_t) {
    const auto found =
        std::find_if(devices.begin(), devices.end(), [&](const AudioDevice& entry) { return entry.id == device.id; });
    if (found != devices.end()) {
        *found = device;
    }
    if (selectedDevice.id == device.id) {
        selectedDevice = device;
    }
    if (defaultDevice.id == device.id) {
        defaultDevice = device;
    }
}

void AudioCapturer::OnAudioInfo(std::uint32_t bitsPerSample, std::uint32_t sampleRate, std::uint32_t channels,
                                Audio::AudioSampleFormat format, double bufferDurationMs) {
    std::lock_guard<std::mutex> lock(mutex);
    const Audio::AudioInfo info{bitsPerSample, sampleRate, channels, format, bufferDurationMs};
    for (const auto& entry : sinks) {
        if (auto sink = entry.lock()) {
            sink->OnAudioInfo(info);
        }
    }
    rateMeter = Util::RateMeter(Util::RateMeter::kUnlimitedWindow, bufferDurationMs / 1000.0, std::string());
}

void AudioCapturer::OnAudioData(const void* samples, std::uint32_t frames, float noiseFloor, float gain) {
    std::lock_guard<std::mutex> lock(mutex);
    const Audio::AudioData data{samples, frames, noiseFloor, capturingInput.load(), gain};
    for (const auto& entry : sinks) {
        if (auto sink = entry.lock()) {
            sink->OnAudioData(data);
        }
    }
    rateMeter.RecordEvent();
}

void AudioCapturer::OnAudioDataError(CaptureError error) {
    std::vector<std::weak_ptr<IAudioCaptureSink>> copied;
    {
        std::lock_guard<std::mutex> lock(mutex);
        copied = sinks;
    }
    if (!context.mainThreadQueue) {
        return;
    }
    auto report = context.reportAudioError;
    context.mainThreadQueue([error, copied = std::move(copied), report] {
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
