#include "Source/AudioCapture/LoopbackCaptureMethod.h"

#include "Source/Audio/AudioLog.h"
#include "Source/Audio/LoopbackDevice.h"
#include "Source/Audio/PulseRecordStream.h"
#include "Source/Platform/TextConversions.h"

#include <sched.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace AudioCapture {

using Audio::Log;
using Audio::LoopbackDevice;
using Audio::PulseSinkInfo;

namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(250);
// PulseAudio's own threads run at 5.
constexpr int kLoopRealTimePriority = 4;
// What wakes the worker.
constexpr Audio::WorkerSignals::Bits kServerEvent = 1;
constexpr Audio::WorkerSignals::Bits kConnectionLost = 2;
constexpr Audio::WorkerSignals::Bits kWatchDogAnnounced = 4;

std::size_t BufferBytes(std::uint32_t frames, std::uint32_t channels) {
    return static_cast<std::size_t>(frames) * channels * sizeof(float);
}

// The loop thread feeds the output: like the sound server's own threads it asks for real-time
// scheduling (a priority below the server's), which the system grants with a privilege or a
// real-time limit; otherwise it goes on as it is.
void AskForRealTime() {
    sched_param parameters{};
    parameters.sched_priority = kLoopRealTimePriority;
    sched_setscheduler(0, SCHED_RR | SCHED_RESET_ON_FORK, &parameters);
}

}  // namespace

LoopbackCaptureMethod::LoopbackCaptureMethod(std::shared_ptr<Audio::PlatformAudioService> service)
    : mService(std::move(service)) {
    mLoopback.index = PA_INVALID_INDEX;
    for (auto& gain : mPassThroughGain) {
        gain = 1.0f;
    }
}

LoopbackCaptureMethod::~LoopbackCaptureMethod() {
    mWakeUps.Stop();
    mWorker.reset();
    std::lock_guard<std::mutex> control(mControlMutex);
    StopLocked();
    // Its thread only signals the work above, never waits for the control lock.
    mWatchDog.reset();
    mInputMethod.reset();
    mConnection.reset();
}

std::int32_t LoopbackCaptureMethod::Init(const Audio::AudioDevice& newDevice,
                                         std::weak_ptr<IAudioCaptureMethodHandler> newHandler) {
    SetAudioDevice(newDevice);
    std::int32_t code = 0;
    {
        std::lock_guard<std::mutex> control(mControlMutex);
        mHandler.Set(std::move(newHandler));
        mInitialised = true;
        if (!ValidLocked()) {
            code = mDevice.isOutput ? static_cast<std::int32_t>(CaptureError::LoopbackMissing)
                                    : static_cast<std::int32_t>(CaptureError::NoDevice);
        } else if (mDevice.isOutput && DriverVersionLocked() != LoopbackDevice::kDriverVersion) {
            code = static_cast<std::int32_t>(CaptureError::WrongDriver);
        } else if (!mDevice.isOutput) {
            PrepareInputMethodLocked();
        }
    }
    if (code != 0) {
        return code;
    }
    if (!mWatchDog) {
        mWatchDog = std::make_unique<WatchDogClient>([this] { mWakeUps.Raise(kWatchDogAnnounced); });
        mWatchDog->Start();
    }
    if (!mWorker) {
        mWorker = std::make_unique<support::Thread>(kThreadName, [this] { RunWorker(); });
    }
    if (mDevice.isOutput) {
        ReportInfo();
    }
    return 0;
}

bool LoopbackCaptureMethod::ConnectLocked() {
    if (mConnection && mConnection->IsReady()) {
        return true;
    }
    mConnection = Audio::PulseConnection::Open(
        "LoopbackLp",
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER |
                                            PA_SUBSCRIPTION_MASK_SINK_INPUT),
        [this](pa_subscription_event_type_t, std::uint32_t) { Wake(); }, [this] { mWakeUps.Raise(kConnectionLost); });
    return mConnection != nullptr;
}

bool LoopbackCaptureMethod::RefreshLoopbackLocked() {
    const auto found = ConnectLocked() ? LoopbackDevice::Find(*mConnection) : std::nullopt;
    if (found) {
        mLoopback = *found;
    } else {
        mLoopback = PulseSinkInfo{};
        mLoopback.index = PA_INVALID_INDEX;
    }
    return found.has_value();
}

bool LoopbackCaptureMethod::ValidLocked() const {
    if (mDevice.isOutput) {
        return mLoopback.index != PA_INVALID_INDEX;
    }
    return mConnection && mConnection->IsReady();
}

std::int32_t LoopbackCaptureMethod::DriverVersionLocked() {
    return mService ? mService->GetDriverVersion() : -1;
}

void LoopbackCaptureMethod::Start() {
    std::lock_guard<std::mutex> control(mControlMutex);
    StartLocked();
}

void LoopbackCaptureMethod::Stop() {
    std::lock_guard<std::mutex> control(mControlMutex);
    StopLocked();
}

void LoopbackCaptureMethod::SetAudioDevice(const Audio::AudioDevice& newDevice) {
    std::lock_guard<std::mutex> control(mControlMutex);
    if (newDevice.id == mDevice.id && mInitialised) {
        return;
    }
    const bool wasStarted = mStarted;
    StopLocked();
    mDevice = newDevice;
    if (mDevice.isOutput) {
        mInputMethod.reset();
        RefreshLoopbackLocked();
        ChooseApplicationLocked();
    } else {
        mApplicationToCapture.clear();
        ConnectLocked();
        if (mInitialised) {
            PrepareInputMethodLocked();
        }
    }
    if (!ValidLocked()) {
        if (wasStarted) {
            mHandler.ReportError(CaptureError::CaptureFailed);
        }
    } else if (mDevice.isOutput) {
        if (DriverVersionLocked() == LoopbackDevice::kDriverVersion) {
            if (wasStarted) {
                StartLocked();
            }
        } else if (mInitialised) {
            mHandler.ReportError(CaptureError::WrongDriver);
        }
    } else if (wasStarted) {
        StartLocked();
    }
}

void LoopbackCaptureMethod::ChooseApplicationLocked() {
    const std::string wanted = mDevice.isApplication ? Util::ToUtf8(mDevice.id) : std::string();
    if (mService && mLoopback.index != PA_INVALID_INDEX && mService->SetApplicationToCapture(wanted)) {
        mApplicationToCapture = wanted;
    } else {
        Log("Failed to set/reset app to capture audio from: %d\n", -1);
    }
}

void LoopbackCaptureMethod::PrepareInputMethodLocked() {
    if (!mInputMethod) {
        mInputMethod = std::make_shared<PulseCaptureMethod>();
        mInputMethod->Init(mDevice, mHandler.Handler());
    } else {
        mInputMethod->SetAudioDevice(mDevice);
    }
}

void LoopbackCaptureMethod::GetAudioInfo(std::uint32_t& bitsPerSample, std::uint32_t& sampleRate,
                                         std::uint32_t& channelCount, Audio::AudioSampleFormat& format,
                                         double& bufferDurationMs) {
    {
        std::lock_guard<std::mutex> control(mControlMutex);
        if (mInputMethod && !mDevice.isOutput) {
            mInputMethod->GetAudioInfo(bitsPerSample, sampleRate, channelCount, format, bufferDurationMs);
            return;
        }
    }
    sampleRate = mRate.load();
    channelCount = mChannels.load();
    const bool known = sampleRate != 0 && channelCount != 0;
    bitsPerSample = known ? 32 : 0;
    format = known ? Audio::AudioSampleFormat::Float32 : Audio::AudioSampleFormat::Unknown;
    bufferDurationMs = known ? kFramesPerBuffer * 1000.0 / sampleRate : std::numeric_limits<double>::infinity();
}

std::string LoopbackCaptureMethod::OutputDevice() {
    std::lock_guard<std::mutex> control(mControlMutex);
    return mPlayback ? mOutputSink : std::string();
}

void LoopbackCaptureMethod::StartLocked() {
    if (mStarted) {
        return;
    }
    if (mDevice.isOutput) {
        RefreshLoopbackLocked();
    }
    if (!ValidLocked()) {
        Log("Cannot start audio capture without proper audio device.\n");
        mHandler.ReportError(CaptureError::CaptureFailed);
        return;
    }
    if (!mDevice.isOutput) {
        PrepareInputMethodLocked();
        mInputMethod->Start();
        mStarted = true;
        return;
    }
    if (DriverVersionLocked() != LoopbackDevice::kDriverVersion) {
        Log("Cannot start audio capture, wrong driver version.\n");
        mHandler.ReportError(CaptureError::CaptureFailed);
        return;
    }
    const auto server = mConnection->ServerInfo();
    const auto sinks = mConnection->Sinks();
    if (!server || !sinks) {
        Log("Failed to get default output device: %d\n", -1);
        mHandler.ReportError(CaptureError::CaptureFailed);
        return;
    }
    mKnownSinks.clear();
    for (const auto& sink : *sinks) {
        mKnownSinks.insert(sink.index);
    }
    std::string target = server->defaultSink;
    if (target == mLoopback.name || target.empty()) {
        if (!target.empty()) {
            Log("Corvane already selected, reverting to system built-in.\n");
        }
        target = FallbackOutputLocked(*sinks);
        if (target.empty()) {
            Log("Failed to determine default device.\n");
            mHandler.ReportError(CaptureError::CaptureFailed);
            return;
        }
    }
    mStarted = true;
    mFailureReported = false;
    mLastDefaultSink = server->defaultSink;
    mSkipNextDefaultOutputChange = false;
    SetOutputLocked(target);
}

void LoopbackCaptureMethod::StopLocked() {
    if (mInputMethod) {
        mInputMethod->Stop();
    }
    mStarted = false;
    CloseStreamsLocked();
    mOutputSink.clear();
    mOutputIndex = PA_INVALID_INDEX;
    AnnounceOutputLocked(PA_INVALID_INDEX);
}

std::string LoopbackCaptureMethod::FallbackOutputLocked(const std::vector<PulseSinkInfo>& sinks) {
    // The real output with the lowest index: the one present longest, usually the built-in device.
    const PulseSinkInfo* best = nullptr;
    for (const auto& sink : sinks) {
        if (sink.index != mLoopback.index && sink.description != LoopbackDevice::kDescription &&
            (best == nullptr || sink.index < best->index)) {
            best = &sink;
        }
    }
    if (best != nullptr) {
        Log("Reverting to device 0x%08x %s for output.\n", best->index, best->description.c_str());
        return best->name;
    }
    return {};
}

void LoopbackCaptureMethod::SetOutputLocked(const std::string& sinkName) {
    if (sinkName == mOutputSink && mPlayback != nullptr && mMixStream != nullptr && !mStreamFailed) {
        return;
    }
    CloseStreamsLocked();
    mOutputSink = sinkName;
    mOutputIndex = PA_INVALID_INDEX;
    if (sinkName.empty() || sinkName == mLoopback.name) {
        mOutputSink.clear();
        return;
    }
    const auto output = mConnection->SinkInfo(sinkName);
    if (!output || output->channels == 0) {
        Log("Failed to get format for device %s: %d\n", sinkName.c_str(), -1);
        mHandler.ReportError(CaptureError::CaptureFailed);
        return;
    }
    mOutputIndex = output->index;
    const std::uint8_t width = std::min(output->channels, kMaxChannels);
    if (mRate != output->sampleRate || mChannels != width) {
        mRate = output->sampleRate;
        mChannels = width;
        mPeriodFrames = std::max<std::uint32_t>(mRate / kPassThroughBuffersPerSecond, 1);
        mMixStaging = std::make_unique<float[]>(kFramesPerBuffer * width);
        mPassThroughStaging = std::make_unique<float[]>(static_cast<std::size_t>(mPeriodFrames) * width);
        mApplicationMix = std::make_unique<float[]>(kFramesPerBuffer * width);
        mSilence = std::make_unique<float[]>(kFramesPerBuffer * width);
        mQueue.Reset(BufferBytes(mPeriodFrames, width));
    }
    Log("Setting format to %fHz (%luch).\n", static_cast<double>(mRate.load()), static_cast<unsigned long>(width));
    ReportInfo();
    if (!OpenCaptureLocked()) {
        Log("Failed to create input IO proc: %d\n", -1);
        mHandler.ReportError(CaptureError::CaptureFailed);
        AnnounceOutputLocked(PA_INVALID_INDEX);
        return;
    }
    if (output->index != mAnnouncedOutput) {
        CopyOutputVolumeLocked(*output);
    }
    if (!OpenPlaybackLocked()) {
        Log("Failed to create output IO proc: %d\n", -1);
        mHandler.ReportError(CaptureError::CaptureFailed);
        AnnounceOutputLocked(PA_INVALID_INDEX);
        return;
    }
    AnnounceOutputLocked(output->index);
}

void LoopbackCaptureMethod::AnnounceOutputLocked(std::uint32_t output) {
    if (output == mAnnouncedOutput) {
        return;
    }
    if (mWatchDog && mAnnouncedOutput != PA_INVALID_INDEX) {
        mWatchDog->PostStopAudioSync();
    }
    mAnnouncedOutput = output;
    if (mWatchDog && output != PA_INVALID_INDEX) {
        mWatchDog->PostStartAudioSync(output, mLoopback.index);
    }
}

void LoopbackCaptureMethod::CopyOutputVolumeLocked(const PulseSinkInfo& output) {
    // The loopback device starts with the output's settings, channel by channel; a channel the output
    // lacks takes its master volume.
    const pa_volume_t master = output.volume.channels > 0 ? pa_cvolume_max(&output.volume) : PA_VOLUME_NORM / 2;
    pa_cvolume volume = mLoopback.volume;
    for (std::uint8_t channel = 0; channel < volume.channels; ++channel) {
        if (channel < output.volume.channels) {
            volume.values[channel] = output.volume.values[channel];
        } else {
            Log("Failed to get output volume for channel %d.\n", channel + 1);
            volume.values[channel] = master;
        }
    }
    if (volume.channels > 0 && !mConnection->SetSinkVolume(mLoopback.index, volume)) {
        for (std::uint8_t channel = 0; channel < volume.channels; ++channel) {
            Log("Failed to set output volume for channel %d.\n", channel + 1);
        }
    }
    if (!mConnection->SetSinkMute(mLoopback.index, output.muted)) {
        Log("Failed to set output mute for channel %d.\n", 0);
    }
    UndoDeviceVolumeLocked(volume);
    mMirroredVolume = volume;
    mMirroredMute = output.muted;
}

void LoopbackCaptureMethod::MirrorVolumeLocked(const std::vector<PulseSinkInfo>& sinks) {
    const auto find = [&sinks](std::uint32_t index) {
        const auto found =
            std::find_if(sinks.begin(), sinks.end(), [index](const auto& sink) { return sink.index == index; });
        return found != sinks.end() ? &*found : nullptr;
    };
    const PulseSinkInfo* device = find(mLoopback.index);
    const PulseSinkInfo* output = find(mOutputIndex);
    if (!mStarted || mPlayback == nullptr || device == nullptr || output == nullptr) {
        return;
    }
    // Each channel the user changed on the loopback device is set on the same channel of the output;
    // where the output has no such channel, or refuses it, on its master volume.
    pa_cvolume volume = output->volume;
    std::vector<std::uint8_t> changed;
    for (std::uint8_t channel = 0; channel < device->volume.channels; ++channel) {
        if (channel < mMirroredVolume.channels && device->volume.values[channel] == mMirroredVolume.values[channel]) {
            continue;
        }
        changed.push_back(channel);
        if (channel < volume.channels) {
            volume.values[channel] = device->volume.values[channel];
        }
    }
    const bool perChannel =
        std::all_of(changed.begin(), changed.end(), [&](std::uint8_t c) { return c < volume.channels; });
    if (!changed.empty() && (!perChannel || !mConnection->SetSinkVolume(output->index, volume))) {
        for (const std::uint8_t channel : changed) {
            Log("Failed to set output volume for channel %d, retrying on master.\n", channel + 1);
            pa_cvolume master = output->volume;
            pa_cvolume_scale(&master, device->volume.values[channel]);
            if (!mConnection->SetSinkVolume(output->index, master)) {
                Log("Failed to set output volume for channel 0.\n");
                break;
            }
        }
    }
    if (device->muted != mMirroredMute && !mConnection->SetSinkMute(output->index, device->muted)) {
        Log("Failed to set output mute for channel 0.\n");
    }
    UndoDeviceVolumeLocked(device->volume);
    mMirroredVolume = device->volume;
    mMirroredMute = device->muted;
}

void LoopbackCaptureMethod::UndoDeviceVolumeLocked(const pa_cvolume& deviceVolume) {
    for (std::uint8_t channel = 0; channel < kMaxChannels; ++channel) {
        const pa_volume_t volume = channel < deviceVolume.channels ? deviceVolume.values[channel]
                                   : deviceVolume.channels > 0     ? pa_cvolume_max(&deviceVolume)
                                                                   : PA_VOLUME_NORM;
        const double linear = pa_sw_volume_to_linear(volume);
        mPassThroughGain[channel] = linear > 0.0 ? static_cast<float>(1.0 / linear) : 0.0f;
    }
}

pa_stream* LoopbackCaptureMethod::NewRecordStream(const char* name, std::uint32_t monitoredInput,
                                                  std::uint32_t fragmentFrames, pa_stream_notify_cb_t onState,
                                                  pa_stream_request_cb_t onRead, void* userdata) {
    Audio::RecordStreamSetup setup;
    setup.name = name;
    setup.rate = mRate.load();
    setup.channels = static_cast<std::uint8_t>(mChannels.load());
    setup.source = mLoopback.monitorSource;
    setup.monitoredInput = monitoredInput;
    setup.fragmentBytes = static_cast<std::uint32_t>(BufferBytes(fragmentFrames, mChannels.load()));
    setup.onState = onState;
    setup.onRead = onRead;
    setup.userdata = userdata;
    return Audio::OpenRecordStream(mConnection->Context(), setup);
}

bool LoopbackCaptureMethod::OpenCaptureLocked() {
    const std::vector<std::uint32_t> chosen =
        mService && !mApplicationToCapture.empty() ? mService->GetCapturedStreams() : std::vector<std::uint32_t>();
    Audio::PulseConnection::Lock lock(*mConnection);
    mStreamFailed = false;
    mMixFrames = 0;
    mPassThroughFrames = 0;
    mFiltered = !mApplicationToCapture.empty();
    std::fill_n(mSilence.get(), kFramesPerBuffer * mChannels.load(), 0.0f);
    // Read a pass-through buffer at a time: audio reaches the queue as soon as the device has it.
    mMixStream = NewRecordStream("Corvane loopback", PA_INVALID_INDEX, mPeriodFrames,
                                 &LoopbackCaptureMethod::OnStreamState, &LoopbackCaptureMethod::OnMixRead, this);
    if (mMixStream == nullptr) {
        return false;
    }
    OpenApplicationStreamsLocked(chosen);
    return true;
}

void LoopbackCaptureMethod::OpenApplicationStreamsLocked(const std::vector<std::uint32_t>& inputs) {
    for (auto& entry : mApplicationStreams) {
        Audio::CloseStream(entry->stream);
    }
    mApplicationStreams.clear();
    for (const std::uint32_t input : inputs) {
        auto entry = std::make_unique<ApplicationStream>();
        entry->owner = this;
        entry->input = input;
        entry->staging = std::make_unique<float[]>(kFramesPerBuffer * mChannels.load());
        entry->pending = std::make_unique<float[]>(kStreamLead * kFramesPerBuffer * mChannels.load());
        entry->stream = NewRecordStream("Corvane application loopback", input, kFramesPerBuffer,
                                        &LoopbackCaptureMethod::OnApplicationStreamState,
                                        &LoopbackCaptureMethod::OnApplicationRead, entry.get());
        if (entry->stream == nullptr) {
            Log("Failed to capture stream %u of %s\n", input, mApplicationToCapture.c_str());
            continue;
        }
        mApplicationStreams.push_back(std::move(entry));
    }
}

void LoopbackCaptureMethod::FollowApplicationLocked() {
    if (!mStarted || !mFiltered || mMixStream == nullptr || !mService) {
        return;
    }
    // The chosen processes opened or closed streams: capture exactly the ones they play now.
    const std::vector<std::uint32_t> wanted = mService->GetCapturedStreams();
    std::vector<std::uint32_t> open;
    {
        Audio::PulseConnection::Lock lock(*mConnection);
        for (const auto& entry : mApplicationStreams) {
            if (!entry->ended) {
                open.push_back(entry->input);
            }
        }
        if (wanted != open) {
            OpenApplicationStreamsLocked(wanted);
        }
    }
}

bool LoopbackCaptureMethod::OpenPlaybackLocked() {
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, mRate.load(), static_cast<std::uint8_t>(mChannels.load())};
    Audio::PulseConnection::Lock lock(*mConnection);
    mQueue.Clear();
    mPlayback = pa_stream_new(mConnection->Context(), "Corvane pass-through", &spec, nullptr);
    if (mPlayback == nullptr) {
        return false;
    }
    // The server holds the queue's buffers: it asks for each as soon as it is captured and keeps 10 of
    // them (the start threshold) ahead of the output device, whose own buffer is asked to be one
    // buffer long (early requests; with adjusted latency the server would take half of the 10 for the
    // device, which another client may keep far shorter, and the rest would wait here, where a late
    // loop thread starves the output). A loop thread held up for less than 10 buffers costs nothing.
    // No prebuffering: a stream that runs dry keeps its clock, and what is written for the time it
    // missed is dropped, so a longer hold-up costs a gap, never lasting delay. Until the first buffers
    // are handed over the stream is corked.
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    const auto period = static_cast<std::uint32_t>(BufferBytes(mPeriodFrames, mChannels.load()));
    attributes.tlength = static_cast<std::uint32_t>(LoopbackPassThroughQueue::kStartThreshold) * period;
    attributes.prebuf = 0;
    attributes.minreq = period;
    pa_stream_set_state_callback(mPlayback, &LoopbackCaptureMethod::OnStreamState, this);
    pa_stream_set_write_callback(mPlayback, &LoopbackCaptureMethod::OnWrite, this);
    // Never moved: a removed output would otherwise be replaced by the default sink, which can be the
    // loopback device itself.
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_EARLY_REQUESTS | PA_STREAM_DONT_MOVE | PA_STREAM_START_CORKED);
    mPlaybackCorked = true;
    if (pa_stream_connect_playback(mPlayback, mOutputSink.c_str(), &attributes, flags, nullptr, nullptr) < 0) {
        Audio::CloseStream(mPlayback);
        return false;
    }
    return true;
}

void LoopbackCaptureMethod::CloseStreamsLocked() {
    if (!mConnection) {
        mMixStream = nullptr;
        mPlayback = nullptr;
        mApplicationStreams.clear();
        return;
    }
    // Callbacks run under the loop's lock: once it is released here none is running or will run.
    Audio::PulseConnection::Lock lock(*mConnection);
    Audio::CloseStream(mPlayback);
    Audio::CloseStream(mMixStream);
    for (auto& entry : mApplicationStreams) {
        Audio::CloseStream(entry->stream);
    }
    mApplicationStreams.clear();
    mQueue.Clear();
    mMixFrames = 0;
    mPassThroughFrames = 0;
}

void LoopbackCaptureMethod::Wake() {
    mWakeUps.Raise(kServerEvent);
}

void LoopbackCaptureMethod::RunWorker() {
    while (const auto raised = mWakeUps.Take(kRetryInterval)) {
        bool event = (*raised & kServerEvent) != 0;
        const bool lost = (*raised & kConnectionLost) != 0;
        const bool announced = (*raised & kWatchDogAnnounced) != 0;
        std::lock_guard<std::mutex> control(mControlMutex);
        if (announced && mStarted && mAnnouncedOutput != PA_INVALID_INDEX) {
            // A watchdog that started again must hear which devices are in use.
            mWatchDog->PostStartAudioSync(mAnnouncedOutput, mLoopback.index);
        }
        if (!mDevice.isOutput) {
            continue;  // the input road is the sound-server method's
        }
        if (lost) {
            Log("Sound server connection lost\n");
            CloseStreamsLocked();
            mConnection.reset();
        }
        if (!mConnection || !mConnection->IsReady()) {
            mConnection.reset();
            if (!ConnectLocked()) {
                if (mStarted) {
                    ReportFailureOnceLocked();
                }
                continue;
            }
            event = true;
        }
        if (event) {
            FollowDevicesLocked();
            FollowApplicationLocked();
        }
        if (mStarted && (mStreamFailed || mMixStream == nullptr || mPlayback == nullptr)) {
            RecoverLocked();
        }
    }
}

void LoopbackCaptureMethod::FollowDevicesLocked() {
    const auto server = mConnection->ServerInfo();
    const auto sinks = mConnection->Sinks();
    if (!server || !sinks) {
        Log("Failed to get new default output device: %d\n", -1);
        if (mStarted) {
            ReportFailureOnceLocked();
        }
        return;
    }
    RefreshLoopbackLocked();
    std::set<std::uint32_t> present;
    std::string attached;
    bool outputPresent = false;
    for (const auto& sink : *sinks) {
        present.insert(sink.index);
        outputPresent = outputPresent || sink.index == mOutputIndex;
        if (attached.empty() && !mKnownSinks.contains(sink.index) && sink.index != mLoopback.index &&
            sink.description != LoopbackDevice::kDescription && mStarted) {
            Log("Using device 0x%08x for output: %s\n", sink.index, sink.description.c_str());
            attached = sink.name;
        }
    }
    mKnownSinks = std::move(present);
    MirrorVolumeLocked(*sinks);
    if (mStarted && !attached.empty()) {
        mSkipNextDefaultOutputChange = true;
        SetOutputLocked(attached);
    } else if (mStarted && mOutputIndex != PA_INVALID_INDEX && !outputPresent) {
        const std::string fallback = FallbackOutputLocked(*sinks);
        if (fallback.empty()) {
            Log("Failed to determine default device.\n");
            ReportFailureOnceLocked();
            CloseStreamsLocked();
            mOutputSink.clear();
            mOutputIndex = PA_INVALID_INDEX;
            AnnounceOutputLocked(PA_INVALID_INDEX);
        } else {
            SetOutputLocked(fallback);
        }
    }
    if (server->defaultSink != mLastDefaultSink) {
        mLastDefaultSink = server->defaultSink;
        DefaultOutputChangedLocked(server->defaultSink);
    }
}

void LoopbackCaptureMethod::DefaultOutputChangedLocked(const std::string& newDefault) {
    if (std::exchange(mSkipNextDefaultOutputChange, false)) {
        return;
    }
    if (newDefault.empty() || newDefault == mLoopback.name) {
        return;
    }
    if (!mStarted) {
        return;
    }
    if (newDefault != mOutputSink) {
        SetOutputLocked(newDefault);
        return;
    }
    // The user chose the pass-through's own output as default: applications must keep playing into
    // the loopback device, or capture would hear nothing.
    if (mLoopback.index == PA_INVALID_INDEX || !mConnection->SetDefaultSink(mLoopback.name)) {
        Log("Unable to force back Corvane audio plugin as default output device: %d\n", -1);
        mHandler.ReportError(CaptureError::CaptureFailed);
    }
}

void LoopbackCaptureMethod::RecoverLocked() {
    std::string target = mOutputSink;
    if (!RefreshLoopbackLocked()) {
        CloseStreamsLocked();
        AnnounceOutputLocked(PA_INVALID_INDEX);
        if (!mFailureReported) {
            Log("Cannot start audio capture without proper audio device.\n");
            ReportFailureOnceLocked();
        }
        return;
    }
    if (target.empty() || target == mLoopback.name) {
        const auto sinks = mConnection->Sinks();
        target = sinks ? FallbackOutputLocked(*sinks) : std::string();
    }
    mOutputSink.clear();
    SetOutputLocked(target);
    if (mMixStream != nullptr && mPlayback != nullptr) {
        mFailureReported = false;
    } else {
        ReportFailureOnceLocked();
    }
}

void LoopbackCaptureMethod::ReportFailureOnceLocked() {
    // A sound server that goes away, or restarts without the output yet, fails several steps of the
    // recovery in a row: the user hears of it once, until capture runs again.
    if (!std::exchange(mFailureReported, true)) {
        mHandler.ReportError(CaptureError::CaptureFailed);
    }
}

void LoopbackCaptureMethod::ReportInfo() {
    if (auto* receiver = mHandler.Live()) {
        const std::uint32_t sampleRate = mRate.load();
        const std::uint32_t channelCount = mChannels.load();
        const bool known = sampleRate != 0 && channelCount != 0;
        receiver->OnAudioInfo(known ? 32 : 0, sampleRate, channelCount,
                              known ? Audio::AudioSampleFormat::Float32 : Audio::AudioSampleFormat::Unknown,
                              known ? kFramesPerBuffer * 1000.0 / sampleRate : std::numeric_limits<double>::infinity());
    }
}

void LoopbackCaptureMethod::OnStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<LoopbackCaptureMethod*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_READY && stream == self->mPlayback) {
        AskForRealTime();
    }
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        self->mStreamFailed = true;
        self->Wake();
    }
}

void LoopbackCaptureMethod::OnApplicationStreamState(pa_stream* stream, void* userdata) {
    auto* entry = static_cast<ApplicationStream*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        // The application closed that stream: the mix goes on with its other streams, or silence.
        entry->ended = true;
        entry->owner->DeliverApplicationMixes();
    }
}

void LoopbackCaptureMethod::OnMixRead(pa_stream* stream, std::size_t, void* userdata) {
    auto* self = static_cast<LoopbackCaptureMethod*>(userdata);
    const std::uint32_t width = self->mChannels.load();
    Audio::ReadAll(stream, width, [self, width](const float* samples, std::uint32_t frames) {
        if (self->mPlayback != nullptr) {
            Audio::StageFrames(samples, frames, self->mPassThroughStaging.get(), self->mPassThroughFrames,
                               self->mPeriodFrames, width, [self] { self->PassThroughBufferCaptured(); });
        }
        Audio::StageFrames(samples, frames, self->mMixStaging.get(), self->mMixFrames, kFramesPerBuffer, width,
                           [self] { self->MixBufferCaptured(); });
    });
    // Everything read is queued before the output is served: after a hold-up the audio of the
    // whole hold-up is there at once, and the output takes the newest of it.
    self->WritePassThrough();
}

void LoopbackCaptureMethod::OnApplicationRead(pa_stream* stream, std::size_t, void* userdata) {
    auto* entry = static_cast<ApplicationStream*>(userdata);
    auto* self = entry->owner;
    Audio::StageReadable(stream, entry->staging.get(), entry->stagedFrames, kFramesPerBuffer, self->mChannels.load(),
                         [self, entry] { self->ApplicationBufferCaptured(*entry); });
}

void LoopbackCaptureMethod::PassThroughBufferCaptured() {
    const std::uint32_t width = mChannels.load();
    const std::size_t samples = static_cast<std::size_t>(mPeriodFrames) * width;
    for (std::size_t sample = 0; sample < samples; ++sample) {
        mPassThroughStaging[sample] *= mPassThroughGain[sample % width].load(std::memory_order_relaxed);
    }
    mQueue.Push(mPassThroughStaging.get(), samples * sizeof(float));
}

void LoopbackCaptureMethod::MixBufferCaptured() {
    auto* receiver = mHandler.Live();
    if (receiver == nullptr) {
        return;
    }
    if (!mFiltered) {
        receiver->OnAudioData(mMixStaging.get(), kFramesPerBuffer, kNoiseFloor, 1.0f);
        return;
    }
    // The chosen application plays nothing into the device: its stream is silence at the device's pace.
    const bool anyLive = std::any_of(mApplicationStreams.begin(), mApplicationStreams.end(),
                                     [](const auto& entry) { return !entry->ended; });
    if (!anyLive) {
        receiver->OnAudioData(mSilence.get(), kFramesPerBuffer, kNoiseFloor, 1.0f);
    }
}

void LoopbackCaptureMethod::ApplicationBufferCaptured(ApplicationStream& entry) {
    const std::size_t samples = static_cast<std::size_t>(kFramesPerBuffer) * mChannels.load();
    if (entry.waiting == kStreamLead) {
        // Another stream is late by the whole lead: mix without it.
        DeliverApplicationMix();
    }
    const std::size_t slot = (entry.first + entry.waiting) % kStreamLead;
    std::memcpy(entry.pending.get() + slot * samples, entry.staging.get(), samples * sizeof(float));
    ++entry.waiting;
    DeliverApplicationMixes();
}

void LoopbackCaptureMethod::DeliverApplicationMixes() {
    // A mix is complete when every live stream has its part of it.
    const auto complete = [this] {
        bool any = false;
        for (const auto& entry : mApplicationStreams) {
            if (entry->waiting > 0) {
                any = true;
            } else if (!entry->ended) {
                return false;
            }
        }
        return any;
    };
    while (complete()) {
        DeliverApplicationMix();
    }
}

void LoopbackCaptureMethod::DeliverApplicationMix() {
    const std::size_t samples = static_cast<std::size_t>(kFramesPerBuffer) * mChannels.load();
    float* mix = mApplicationMix.get();
    std::fill_n(mix, samples, 0.0f);
    for (auto& entry : mApplicationStreams) {
        if (entry->waiting == 0) {
            continue;
        }
        const float* part = entry->pending.get() + entry->first * samples;
        for (std::size_t i = 0; i < samples; ++i) {
            mix[i] += part[i];
        }
        entry->first = (entry->first + 1) % kStreamLead;
        --entry->waiting;
    }
    if (auto* receiver = mHandler.Live()) {
        receiver->OnAudioData(mix, kFramesPerBuffer, kNoiseFloor, 1.0f);
    }
}

void LoopbackCaptureMethod::WritePassThrough() {
    if (mPlayback == nullptr || pa_stream_get_state(mPlayback) != PA_STREAM_READY) {
        return;
    }
    const pa_buffer_attr* attributes = pa_stream_get_buffer_attr(mPlayback);
    const std::size_t target = attributes != nullptr ? attributes->tlength : 0;
    for (;;) {
        const std::size_t wanted = pa_stream_writable_size(mPlayback);
        if (wanted == 0 || wanted == static_cast<std::size_t>(-1)) {
            break;
        }
        // The server asks for more than its target length only after it ran dry: the excess is for
        // time already played (as silence), and what is written there is dropped.
        const std::size_t held = wanted < target ? target - wanted : 0;
        const std::size_t past = wanted > target ? wanted - target : 0;
        void* data = nullptr;
        std::size_t size = wanted;
        if (pa_stream_begin_write(mPlayback, &data, &size) < 0 || data == nullptr) {
            break;
        }
        const std::size_t filled = mQueue.Fill(data, size, held, past);
        if (filled == 0) {
            pa_stream_cancel_write(mPlayback);
            break;
        }
        pa_stream_write(mPlayback, data, filled, nullptr, 0, PA_SEEK_RELATIVE);
    }
    if (mPlaybackCorked && !mQueue.Buffering()) {
        mPlaybackCorked = false;
        if (pa_operation* uncork = pa_stream_cork(mPlayback, 0, nullptr, nullptr)) {
            pa_operation_unref(uncork);
        }
    }
}

void LoopbackCaptureMethod::OnWrite(pa_stream*, std::size_t, void* userdata) {
    static_cast<LoopbackCaptureMethod*>(userdata)->WritePassThrough();
}

}  // namespace AudioCapture
