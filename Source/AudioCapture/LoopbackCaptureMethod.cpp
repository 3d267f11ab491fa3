#include "Source/AudioCapture/LoopbackCaptureMethod.h"

#include "Source/Audio/AudioLog.h"
#include "Source/Audio/LoopbackDevice.h"
#include "Source/Audio/PulseRecordStream.h"
#include "Source/Platform/TextConversions.h"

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
// What wakes the worker.
constexpr Audio::WorkerSignals::Bits kServerEvent = 1;
constexpr Audio::WorkerSignals::Bits kConnectionLost = 2;
constexpr Audio::WorkerSignals::Bits kWatchDogAnnounced = 4;

std::size_t BufferBytes(std::uint32_t channels) {
    return static_cast<std::size_t>(LoopbackCaptureMethod::kFramesPerBuffer) * channels * sizeof(float);
}

}  // namespace

LoopbackCaptureMethod::LoopbackCaptureMethod(std::shared_ptr<Audio::PlatformAudioService> service)
    : service(std::move(service)) {
    loopback.index = PA_INVALID_INDEX;
    for (auto& gain : passThroughGain) {
        gain = 1.0f;
    }
}

LoopbackCaptureMethod::~LoopbackCaptureMethod() {
    wakeUps.Stop();
    worker.reset();
    std::lock_guard<std::mutex> control(controlMutex);
    StopLocked();
    // Its thread only signals the work above, never waits for the control lock.
    watchDog.reset();
    inputMethod.reset();
    connection.reset();
}

std::int32_t LoopbackCaptureMethod::Init(const Audio::AudioDevice& newDevice,
                                         std::weak_ptr<IAudioCaptureMethodHandler> newHandler) {
    SetAudioDevice(newDevice);
    std::int32_t code = 0;
    {
        std::lock_guard<std::mutex> control(controlMutex);
        handler.Set(std::move(newHandler));
        initialised = true;
        if (!ValidLocked()) {
            code = device.isOutput ? static_cast<std::int32_t>(CaptureError::LoopbackMissing)
                                   : static_cast<std::int32_t>(CaptureError::NoDevice);
        } else if (device.isOutput && DriverVersionLocked() != LoopbackDevice::kDriverVersion) {
            code = static_cast<std::int32_t>(CaptureError::WrongDriver);
        } else if (!device.isOutput) {
            PrepareInputMethodLocked();
        }
    }
    if (code != 0) {
        return code;
    }
    if (!watchDog) {
        watchDog = std::make_unique<WatchDogClient>([this] { wakeUps.Raise(kWatchDogAnnounced); });
        watchDog->Start();
    }
    if (!worker) {
        worker = std::make_unique<support::Thread>(kThreadName, [this] { RunWorker(); });
    }
    if (device.isOutput) {
        ReportInfo();
    }
    return 0;
}

bool LoopbackCaptureMethod::ConnectLocked() {
    if (connection && connection->IsReady()) {
        return true;
    }
    connection = Audio::PulseConnection::Open(
        "LoopbackLp",
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK | PA_SUBSCRIPTION_MASK_SERVER |
                                            PA_SUBSCRIPTION_MASK_SINK_INPUT),
        [this](pa_subscription_event_type_t, std::uint32_t) { Wake(); }, [this] { wakeUps.Raise(kConnectionLost); });
    return connection != nullptr;
}

bool LoopbackCaptureMethod::RefreshLoopbackLocked() {
    const auto found = ConnectLocked() ? LoopbackDevice::Find(*connection) : std::nullopt;
    if (found) {
        loopback = *found;
    } else {
        loopback = PulseSinkInfo{};
        loopback.index = PA_INVALID_INDEX;
    }
    return found.has_value();
}

bool LoopbackCaptureMethod::ValidLocked() const {
    if (device.isOutput) {
        return loopback.index != PA_INVALID_INDEX;
    }
    return connection && connection->IsReady();
}

std::int32_t LoopbackCaptureMethod::DriverVersionLocked() {
    return service ? service->GetDriverVersion() : -1;
}

void LoopbackCaptureMethod::Start() {
    std::lock_guard<std::mutex> control(controlMutex);
    StartLocked();
}

void LoopbackCaptureMethod::Stop() {
    std::lock_guard<std::mutex> control(controlMutex);
    StopLocked();
}

void LoopbackCaptureMethod::SetAudioDevice(const Audio::AudioDevice& newDevice) {
    std::lock_guard<std::mutex> control(controlMutex);
    if (newDevice.id == device.id && initialised) {
        return;
    }
    const bool wasStarted = started;
    StopLocked();
    device = newDevice;
    if (device.isOutput) {
        inputMethod.reset();
        RefreshLoopbackLocked();
        ChooseApplicationLocked();
    } else {
        applicationToCapture.clear();
        ConnectLocked();
        if (initialised) {
            PrepareInputMethodLocked();
        }
    }
    if (!ValidLocked()) {
        if (wasStarted) {
            handler.ReportError(CaptureError::CaptureFailed);
        }
    } else if (device.isOutput) {
        if (DriverVersionLocked() == LoopbackDevice::kDriverVersion) {
            if (wasStarted) {
                StartLocked();
            }
        } else if (initialised) {
            handler.ReportError(CaptureError::WrongDriver);
        }
    } else if (wasStarted) {
        StartLocked();
    }
}

void LoopbackCaptureMethod::ChooseApplicationLocked() {
    const std::string wanted = device.isApplication ? Util::ToUtf8(device.id) : std::string();
    if (service && loopback.index != PA_INVALID_INDEX && service->SetApplicationToCapture(wanted)) {
        applicationToCapture = wanted;
    } else {
        Log("Failed to set/reset app to capture audio from: %d\n", -1);
    }
}

void LoopbackCaptureMethod::PrepareInputMethodLocked() {
    if (!inputMethod) {
        inputMethod = std::make_shared<PulseCaptureMethod>();
        inputMethod->Init(device, handler.Handler());
    } else {
        inputMethod->SetAudioDevice(device);
    }
}

void LoopbackCaptureMethod::GetAudioInfo(std::uint32_t& bitsPerSample, std::uint32_t& sampleRate,
                                         std::uint32_t& channelCount, Audio::AudioSampleFormat& format,
                                         double& bufferDurationMs) {
    {
        std::lock_guard<std::mutex> control(controlMutex);
        if (inputMethod && !device.isOutput) {
            inputMethod->GetAudioInfo(bitsPerSample, sampleRate, channelCount, format, bufferDurationMs);
            return;
        }
    }
    sampleRate = rate.load();
    channelCount = channels.load();
    const bool known = sampleRate != 0 && channelCount != 0;
    bitsPerSample = known ? 32 : 0;
    format = known ? Audio::AudioSampleFormat::Float32 : Audio::AudioSampleFormat::Unknown;
    bufferDurationMs = known ? kFramesPerBuffer * 1000.0 / sampleRate : std::numeric_limits<double>::infinity();
}

std::string LoopbackCaptureMethod::OutputDevice() {
    std::lock_guard<std::mutex> control(controlMutex);
    return playback ? outputSink : std::string();
}

void LoopbackCaptureMethod::StartLocked() {
    if (started) {
        return;
    }
    if (device.isOutput) {
        RefreshLoopbackLocked();
    }
    if (!ValidLocked()) {
        Log("Cannot start audio capture without proper audio device.\n");
        handler.ReportError(CaptureError::CaptureFailed);
        return;
    }
    if (!device.isOutput) {
        PrepareInputMethodLocked();
        inputMethod->Start();
        started = true;
        return;
    }
    if (DriverVersionLocked() != LoopbackDevice::kDriverVersion) {
        Log("Cannot start audio capture, wrong driver version.\n");
        handler.ReportError(CaptureError::CaptureFailed);
        return;
    }
    const auto server = connection->ServerInfo();
    const auto sinks = connection->Sinks();
    if (!server || !sinks) {
        Log("Failed to get default output device: %d\n", -1);
        handler.ReportError(CaptureError::CaptureFailed);
        return;
    }
    knownSinks.clear();
    for (const auto& sink : *sinks) {
        knownSinks.insert(sink.index);
    }
    std::string target = server->defaultSink;
    if (target == loopback.name || target.empty()) {
        if (!target.empty()) {
            Log("Corvane already selected, reverting to system built-in.\n");
        }
        target = FallbackOutputLocked(*sinks);
        if (target.empty()) {
            Log("Failed to determine default device.\n");
            handler.ReportError(CaptureError::CaptureFailed);
            return;
        }
    }
    started = true;
    failureReported = false;
    lastDefaultSink = server->defaultSink;
    skipNextDefaultOutputChange = false;
    SetOutputLocked(target);
}

void LoopbackCaptureMethod::StopLocked() {
    if (inputMethod) {
        inputMethod->Stop();
    }
    started = false;
    CloseStreamsLocked();
    outputSink.clear();
    outputIndex = PA_INVALID_INDEX;
    AnnounceOutputLocked(PA_INVALID_INDEX);
}

std::string LoopbackCaptureMethod::FallbackOutputLocked(const std::vector<PulseSinkInfo>& sinks) {
    // The real output with the lowest index: the one present longest, usually the built-in device.
    const PulseSinkInfo* best = nullptr;
    for (const auto& sink : sinks) {
        if (sink.index != loopback.index && sink.description != LoopbackDevice::kDescription &&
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
    if (sinkName == outputSink && playback != nullptr && mixStream != nullptr && !streamFailed) {
        return;
    }
    CloseStreamsLocked();
    outputSink = sinkName;
    outputIndex = PA_INVALID_INDEX;
    if (sinkName.empty() || sinkName == loopback.name) {
        outputSink.clear();
        return;
    }
    const auto output = connection->SinkInfo(sinkName);
    if (!output || output->channels == 0) {
        Log("Failed to get format for device %s: %d\n", sinkName.c_str(), -1);
        handler.ReportError(CaptureError::CaptureFailed);
        return;
    }
    outputIndex = output->index;
    const std::uint8_t width = std::min(output->channels, kMaxChannels);
    if (rate != output->sampleRate || channels != width) {
        rate = output->sampleRate;
        channels = width;
        mixStaging = std::make_unique<float[]>(kFramesPerBuffer * width);
        passThroughStaging = std::make_unique<float[]>(kFramesPerBuffer * width);
        applicationMix = std::make_unique<float[]>(kFramesPerBuffer * width);
        silence = std::make_unique<float[]>(kFramesPerBuffer * width);
        queue.Reset(BufferBytes(width));
    }
    Log("Setting format to %fHz (%luch).\n", static_cast<double>(rate.load()), static_cast<unsigned long>(width));
    ReportInfo();
    if (!OpenCaptureLocked()) {
        Log("Failed to create input IO proc: %d\n", -1);
        handler.ReportError(CaptureError::CaptureFailed);
        AnnounceOutputLocked(PA_INVALID_INDEX);
        return;
    }
    if (output->index != announcedOutput) {
        CopyOutputVolumeLocked(*output);
    }
    if (!OpenPlaybackLocked()) {
        Log("Failed to create output IO proc: %d\n", -1);
        handler.ReportError(CaptureError::CaptureFailed);
        AnnounceOutputLocked(PA_INVALID_INDEX);
        return;
    }
    AnnounceOutputLocked(output->index);
}

void LoopbackCaptureMethod::AnnounceOutputLocked(std::uint32_t output) {
    if (output == announcedOutput) {
        return;
    }
    if (watchDog && announcedOutput != PA_INVALID_INDEX) {
        watchDog->PostStopAudioSync();
    }
    announcedOutput = output;
    if (watchDog && output != PA_INVALID_INDEX) {
        watchDog->PostStartAudioSync(output, loopback.index);
    }
}

void LoopbackCaptureMethod::CopyOutputVolumeLocked(const PulseSinkInfo& output) {
    // The loopback device starts with the output's settings, channel by channel; a channel the output
    // lacks takes its master volume.
    const pa_volume_t master = output.volume.channels > 0 ? pa_cvolume_max(&output.volume) : PA_VOLUME_NORM / 2;
    pa_cvolume volume = loopback.volume;
    for (std::uint8_t channel = 0; channel < volume.channels; ++channel) {
        if (channel < output.volume.channels) {
            volume.values[channel] = output.volume.values[channel];
        } else {
            Log("Failed to get output volume for channel %d.\n", channel + 1);
            volume.values[channel] = master;
        }
    }
    if (volume.channels > 0 && !connection->SetSinkVolume(loopback.index, volume)) {
        for (std::uint8_t channel = 0; channel < volume.channels; ++channel) {
            Log("Failed to set output volume for channel %d.\n", channel + 1);
        }
    }
    if (!connection->SetSinkMute(loopback.index, output.muted)) {
        Log("Failed to set output mute for channel %d.\n", 0);
    }
    UndoDeviceVolumeLocked(volume);
    mirroredVolume = volume;
    mirroredMute = output.muted;
}

void LoopbackCaptureMethod::MirrorVolumeLocked(const std::vector<PulseSinkInfo>& sinks) {
    const auto find = [&sinks](std::uint32_t index) {
        const auto found =
            std::find_if(sinks.begin(), sinks.end(), [index](const auto& sink) { return sink.index == index; });
        return found != sinks.end() ? &*found : nullptr;
    };
    const PulseSinkInfo* device = find(loopback.index);
    const PulseSinkInfo* output = find(outputIndex);
    if (!started || playback == nullptr || device == nullptr || output == nullptr) {
        return;
    }
    // Each channel the user changed on the loopback device is set on the same channel of the output;
    // where the output has no such channel, or refuses it, on its master volume.
    pa_cvolume volume = output->volume;
    std::vector<std::uint8_t> changed;
    for (std::uint8_t channel = 0; channel < device->volume.channels; ++channel) {
        if (channel < mirroredVolume.channels && device->volume.values[channel] == mirroredVolume.values[channel]) {
            continue;
        }
        changed.push_back(channel);
        if (channel < volume.channels) {
            volume.values[channel] = device->volume.values[channel];
        }
    }
    const bool perChannel =
        std::all_of(changed.begin(), changed.end(), [&](std::uint8_t c) { return c < volume.channels; });
    if (!changed.empty() && (!perChannel || !connection->SetSinkVolume(output->index, volume))) {
        for (const std::uint8_t channel : changed) {
            Log("Failed to set output volume for channel %d, retrying on master.\n", channel + 1);
            pa_cvolume master = output->volume;
            pa_cvolume_scale(&master, device->volume.values[channel]);
            if (!connection->SetSinkVolume(output->index, master)) {
                Log("Failed to set output volume for channel 0.\n");
                break;
            }
        }
    }
    if (device->muted != mirroredMute && !connection->SetSinkMute(output->index, device->muted)) {
        Log("Failed to set output mute for channel 0.\n");
    }
    UndoDeviceVolumeLocked(device->volume);
    mirroredVolume = device->volume;
    mirroredMute = device->muted;
}

void LoopbackCaptureMethod::UndoDeviceVolumeLocked(const pa_cvolume& deviceVolume) {
    for (std::uint8_t channel = 0; channel < kMaxChannels; ++channel) {
        const pa_volume_t volume = channel < deviceVolume.channels ? deviceVolume.values[channel]
                                   : deviceVolume.channels > 0     ? pa_cvolume_max(&deviceVolume)
                                                                   : PA_VOLUME_NORM;
        const double linear = pa_sw_volume_to_linear(volume);
        passThroughGain[channel] = linear > 0.0 ? static_cast<float>(1.0 / linear) : 0.0f;
    }
}

pa_stream* LoopbackCaptureMethod::NewRecordStream(const char* name, std::uint32_t monitoredInput,
                                                  pa_stream_notify_cb_t onState, pa_stream_request_cb_t onRead,
                                                  void* userdata) {
    Audio::RecordStreamSetup setup;
    setup.name = name;
    setup.rate = rate.load();
    setup.channels = static_cast<std::uint8_t>(channels.load());
    setup.source = loopback.monitorSource;
    setup.monitoredInput = monitoredInput;
    setup.fragmentBytes = static_cast<std::uint32_t>(BufferBytes(channels.load()));
    setup.onState = onState;
    setup.onRead = onRead;
    setup.userdata = userdata;
    return Audio::OpenRecordStream(connection->Context(), setup);
}

bool LoopbackCaptureMethod::OpenCaptureLocked() {
    const std::vector<std::uint32_t> chosen =
        service && !applicationToCapture.empty() ? service->GetCapturedStreams() : std::vector<std::uint32_t>();
    Audio::PulseConnection::Lock lock(*connection);
    streamFailed = false;
    mixFrames = 0;
    filtered = !applicationToCapture.empty();
    std::fill_n(silence.get(), kFramesPerBuffer * channels.load(), 0.0f);
    mixStream = NewRecordStream("Corvane loopback", PA_INVALID_INDEX, &LoopbackCaptureMethod::OnStreamState,
                                &LoopbackCaptureMethod::OnMixRead, this);
    if (mixStream == nullptr) {
        return false;
    }
    OpenApplicationStreamsLocked(chosen);
    return true;
}

void LoopbackCaptureMethod::OpenApplicationStreamsLocked(const std::vector<std::uint32_t>& inputs) {
    for (auto& entry : applicationStreams) {
        Audio::CloseStream(entry->stream);
    }
    applicationStreams.clear();
    for (const std::uint32_t input : inputs) {
        auto entry = std::make_unique<ApplicationStream>();
        entry->owner = this;
        entry->input = input;
        entry->staging = std::make_unique<float[]>(kFramesPerBuffer * channels.load());
        entry->pending = std::make_unique<float[]>(kStreamLead * kFramesPerBuffer * channels.load());
        entry->stream =
            NewRecordStream("Corvane application loopback", input, &LoopbackCaptureMethod::OnApplicationStreamState,
                            &LoopbackCaptureMethod::OnApplicationRead, entry.get());
        if (entry->stream == nullptr) {
            Log("Failed to capture stream %u of %s\n", input, applicationToCapture.c_str());
            continue;
        }
        applicationStreams.push_back(std::move(entry));
    }
}

void LoopbackCaptureMethod::FollowApplicationLocked() {
    if (!started || !filtered || mixStream == nullptr || !service) {
        return;
    }
    // The chosen processes opened or closed streams: capture exactly the ones they play now.
    const std::vector<std::uint32_t> wanted = service->GetCapturedStreams();
    std::vector<std::uint32_t> open;
    {
        Audio::PulseConnection::Lock lock(*connection);
        for (const auto& entry : applicationStreams) {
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
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, rate.load(), static_cast<std::uint8_t>(channels.load())};
    Audio::PulseConnection::Lock lock(*connection);
    queue.Clear();
    playback = pa_stream_new(connection->Context(), "Corvane pass-through", &spec, nullptr);
    if (playback == nullptr) {
        return false;
    }
    // The delay is the queue's (10 buffers once playing) plus the four buffers the server holds, which
    // ride out a late loop thread without a gap. No prebuffering: a stream that runs dry keeps its clock,
    // and what comes late for the time it missed is skipped by the server, which takes it from the
    // queue. With prebuffering the server would pause the stream until refilled while capture goes on,
    // so every late cycle would add its length to the delay for good, up to the queue's limit.
    pa_buffer_attr attributes{};
    attributes.maxlength = static_cast<std::uint32_t>(-1);
    attributes.tlength = static_cast<std::uint32_t>(4 * BufferBytes(channels.load()));
    attributes.prebuf = 0;
    attributes.minreq = static_cast<std::uint32_t>(-1);
    pa_stream_set_state_callback(playback, &LoopbackCaptureMethod::OnStreamState, this);
    pa_stream_set_write_callback(playback, &LoopbackCaptureMethod::OnWrite, this);
    // Never moved: a removed output would otherwise be replaced by the default sink, which can be the
    // loopback device itself.
    const auto flags = static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE);
    if (pa_stream_connect_playback(playback, outputSink.c_str(), &attributes, flags, nullptr, nullptr) < 0) {
        Audio::CloseStream(playback);
        return false;
    }
    return true;
}

void LoopbackCaptureMethod::CloseStreamsLocked() {
    if (!connection) {
        mixStream = nullptr;
        playback = nullptr;
        applicationStreams.clear();
        return;
    }
    // Callbacks run under the loop's lock: once it is released here none is running or will run.
    Audio::PulseConnection::Lock lock(*connection);
    Audio::CloseStream(playback);
    Audio::CloseStream(mixStream);
    for (auto& entry : applicationStreams) {
        Audio::CloseStream(entry->stream);
    }
    applicationStreams.clear();
    queue.Clear();
    mixFrames = 0;
}

void LoopbackCaptureMethod::Wake() {
    wakeUps.Raise(kServerEvent);
}

void LoopbackCaptureMethod::RunWorker() {
    while (const auto raised = wakeUps.Take(kRetryInterval)) {
        bool event = (*raised & kServerEvent) != 0;
        const bool lost = (*raised & kConnectionLost) != 0;
        const bool announced = (*raised & kWatchDogAnnounced) != 0;
        std::lock_guard<std::mutex> control(controlMutex);
        if (announced && started && announcedOutput != PA_INVALID_INDEX) {
            // A watchdog that started again must hear which devices are in use.
            watchDog->PostStartAudioSync(announcedOutput, loopback.index);
        }
        if (!device.isOutput) {
            continue;  // the input road is the sound-server method's
        }
        if (lost) {
            Log("Sound server connection lost\n");
            CloseStreamsLocked();
            connection.reset();
        }
        if (!connection || !connection->IsReady()) {
            connection.reset();
            if (!ConnectLocked()) {
                if (started && !std::exchange(failureReported, true)) {
                    handler.ReportError(CaptureError::CaptureFailed);
                }
                continue;
            }
            event = true;
        }
        if (event) {
            FollowDevicesLocked();
            FollowApplicationLocked();
        }
        if (started && (streamFailed || mixStream == nullptr || playback == nullptr)) {
            RecoverLocked();
        }
    }
}

void LoopbackCaptureMethod::FollowDevicesLocked() {
    const auto server = connection->ServerInfo();
    const auto sinks = connection->Sinks();
    if (!server || !sinks) {
        Log("Failed to get new default output device: %d\n", -1);
        if (started) {
            handler.ReportError(CaptureError::CaptureFailed);
        }
        return;
    }
    RefreshLoopbackLocked();
    std::set<std::uint32_t> present;
    std::string attached;
    bool outputPresent = false;
    for (const auto& sink : *sinks) {
        present.insert(sink.index);
        outputPresent = outputPresent || sink.index == outputIndex;
        if (attached.empty() && !knownSinks.contains(sink.index) && sink.index != loopback.index &&
            sink.description != LoopbackDevice::kDescription && started) {
            Log("Using device 0x%08x for output: %s\n", sink.index, sink.description.c_str());
            attached = sink.name;
        }
    }
    knownSinks = std::move(present);
    MirrorVolumeLocked(*sinks);
    if (started && !attached.empty()) {
        skipNextDefaultOutputChange = true;
        SetOutputLocked(attached);
    } else if (started && outputIndex != PA_INVALID_INDEX && !outputPresent) {
        const std::string fallback = FallbackOutputLocked(*sinks);
        if (fallback.empty()) {
            Log("Failed to determine default device.\n");
            handler.ReportError(CaptureError::CaptureFailed);
            CloseStreamsLocked();
            outputSink.clear();
            outputIndex = PA_INVALID_INDEX;
            AnnounceOutputLocked(PA_INVALID_INDEX);
        } else {
            SetOutputLocked(fallback);
        }
    }
    if (server->defaultSink != lastDefaultSink) {
        lastDefaultSink = server->defaultSink;
        DefaultOutputChangedLocked(server->defaultSink);
    }
}

void LoopbackCaptureMethod::DefaultOutputChangedLocked(const std::string& newDefault) {
    if (std::exchange(skipNextDefaultOutputChange, false)) {
        return;
    }
    if (newDefault.empty() || newDefault == loopback.name) {
        return;
    }
    if (!started) {
        return;
    }
    if (newDefault != outputSink) {
        SetOutputLocked(newDefault);
        return;
    }
    // The user chose the pass-through's own output as default: applications must keep playing into
    // the loopback device, or capture would hear nothing.
    if (loopback.index == PA_INVALID_INDEX || !connection->SetDefaultSink(loopback.name)) {
        Log("Unable to force back Corvane audio plugin as default output device: %d\n", -1);
        handler.ReportError(CaptureError::CaptureFailed);
    }
}

void LoopbackCaptureMethod::RecoverLocked() {
    std::string target = outputSink;
    if (!RefreshLoopbackLocked()) {
        CloseStreamsLocked();
        AnnounceOutputLocked(PA_INVALID_INDEX);
        if (!failureReported) {
            failureReported = true;
            Log("Cannot start audio capture without proper audio device.\n");
            handler.ReportError(CaptureError::CaptureFailed);
        }
        return;
    }
    if (target.empty() || target == loopback.name) {
        const auto sinks = connection->Sinks();
        target = sinks ? FallbackOutputLocked(*sinks) : std::string();
    }
    outputSink.clear();
    SetOutputLocked(target);
    if (mixStream != nullptr && playback != nullptr) {
        failureReported = false;
    } else if (!failureReported) {
        failureReported = true;
        handler.ReportError(CaptureError::CaptureFailed);
    }
}

void LoopbackCaptureMethod::ReportInfo() {
    if (auto* receiver = handler.Live()) {
        const std::uint32_t sampleRate = rate.load();
        const std::uint32_t channelCount = channels.load();
        const bool known = sampleRate != 0 && channelCount != 0;
        receiver->OnAudioInfo(known ? 32 : 0, sampleRate, channelCount,
                              known ? Audio::AudioSampleFormat::Float32 : Audio::AudioSampleFormat::Unknown,
                              known ? kFramesPerBuffer * 1000.0 / sampleRate : std::numeric_limits<double>::infinity());
    }
}

void LoopbackCaptureMethod::OnStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<LoopbackCaptureMethod*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        self->streamFailed = true;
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
    Audio::StageReadable(stream, self->mixStaging.get(), self->mixFrames, kFramesPerBuffer, self->channels.load(),
                         [self] { self->MixBufferCaptured(); });
}

void LoopbackCaptureMethod::OnApplicationRead(pa_stream* stream, std::size_t, void* userdata) {
    auto* entry = static_cast<ApplicationStream*>(userdata);
    auto* self = entry->owner;
    Audio::StageReadable(stream, entry->staging.get(), entry->stagedFrames, kFramesPerBuffer, self->channels.load(),
                         [self, entry] { self->ApplicationBufferCaptured(*entry); });
}

void LoopbackCaptureMethod::MixBufferCaptured() {
    if (playback != nullptr) {
        const std::uint32_t width = channels.load();
        for (std::size_t sample = 0; sample < static_cast<std::size_t>(kFramesPerBuffer) * width; ++sample) {
            passThroughStaging[sample] =
                mixStaging[sample] * passThroughGain[sample % width].load(std::memory_order_relaxed);
        }
        queue.Push(passThroughStaging.get(), BufferBytes(width));
    }
    auto* receiver = handler.Live();
    if (receiver == nullptr) {
        return;
    }
    if (!filtered) {
        receiver->OnAudioData(mixStaging.get(), kFramesPerBuffer, kNoiseFloor, 1.0f);
        return;
    }
    // The chosen application plays nothing into the device: its stream is silence at the device's pace.
    const bool anyLive = std::any_of(applicationStreams.begin(), applicationStreams.end(),
                                     [](const auto& entry) { return !entry->ended; });
    if (!anyLive) {
        receiver->OnAudioData(silence.get(), kFramesPerBuffer, kNoiseFloor, 1.0f);
    }
}

void LoopbackCaptureMethod::ApplicationBufferCaptured(ApplicationStream& entry) {
    const std::size_t samples = static_cast<std::size_t>(kFramesPerBuffer) * channels.load();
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
        for (const auto& entry : applicationStreams) {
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
    const std::size_t samples = static_cast<std::size_t>(kFramesPerBuffer) * channels.load();
    float* mix = applicationMix.get();
    std::fill_n(mix, samples, 0.0f);
    for (auto& entry : applicationStreams) {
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
    if (auto* receiver = handler.Live()) {
        receiver->OnAudioData(mix, kFramesPerBuffer, kNoiseFloor, 1.0f);
    }
}

void LoopbackCaptureMethod::OnWrite(pa_stream* stream, std::size_t bytes, void* userdata) {
    auto* self = static_cast<LoopbackCaptureMethod*>(userdata);
    void* data = nullptr;
    std::size_t size = bytes;
    if (pa_stream_begin_write(stream, &data, &size) < 0 || data == nullptr) {
        return;
    }
    self->queue.Fill(data, size);
    pa_stream_write(stream, data, size, nullptr, 0, PA_SEEK_RELATIVE);
}

}  // namespace AudioCapture
