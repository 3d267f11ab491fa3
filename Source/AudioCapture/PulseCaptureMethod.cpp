#include "Source/AudioCapture/PulseCaptureMethod.h"

#include "Source/Audio/AudioLog.h"
#include "Source/Audio/PulseRecordStream.h"
#include "Source/Platform/TextConversions.h"

#include <unistd.h>
#include <cmath>
#include <cstring>
#include <utility>

namespace AudioCapture {

using Audio::Log;

namespace {

constexpr auto kRetryInterval = std::chrono::milliseconds(250);
// What wakes the worker.
constexpr Audio::WorkerSignals::Bits kRetarget = 1;
constexpr Audio::WorkerSignals::Bits kVolume = 2;
constexpr Audio::WorkerSignals::Bits kConnectionLost = 4;
constexpr float kPlayedNoiseFloor = 0.003f;
constexpr float kInputNoiseFloor = 0.05f;

}  // namespace

PulseCaptureMethod::PulseCaptureMethod() : staging(std::make_unique<float[]>(kFramesPerBuffer * kChannels)) {}

PulseCaptureMethod::~PulseCaptureMethod() {
    wakeUps.Stop();
    worker.reset();
    std::lock_guard<std::mutex> control(controlMutex);
    started = false;
    CloseStreamLocked();
    connection.reset();
}

std::int32_t PulseCaptureMethod::Init(const Audio::AudioDevice& newDevice,
                                      std::weak_ptr<IAudioCaptureMethodHandler> newHandler) {
    {
        std::lock_guard<std::mutex> control(controlMutex);
        handler.Set(std::move(newHandler));
        device = newDevice;
        if (!ConnectLocked()) {
            Log("Sound server not reachable, capture starts when it is\n");
        }
    }
    worker = std::make_unique<support::Thread>(kThreadName, [this] { RunWorker(); });
    ReportInfo();
    return 0;
}

bool PulseCaptureMethod::ConnectLocked() {
    if (connection && connection->IsReady()) {
        return true;
    }
    connection = Audio::PulseConnection::Open(
        "AudioCaptureLp",
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER |
                                            PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK),
        [this](pa_subscription_event_type_t type, std::uint32_t) {
            const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
            Wake(facility != PA_SUBSCRIPTION_EVENT_SOURCE ||
                     (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE,
                 facility == PA_SUBSCRIPTION_EVENT_SOURCE);
        },
        [this] { wakeUps.Raise(kConnectionLost); });
    return connection != nullptr;
}

void PulseCaptureMethod::Wake(bool retarget, bool volume) {
    wakeUps.Raise((retarget ? kRetarget : 0) | (volume ? kVolume : 0));
}

void PulseCaptureMethod::Start() {
    std::lock_guard<std::mutex> control(controlMutex);
    if (started) {
        return;
    }
    started = true;
    if (ConnectLocked()) {
        RetargetLocked();
    }
    Wake(false, false);
}

void PulseCaptureMethod::Stop() {
    std::lock_guard<std::mutex> control(controlMutex);
    started = false;
    CloseStreamLocked();
    outage = false;
    outageReported = false;
}

void PulseCaptureMethod::SetAudioDevice(const Audio::AudioDevice& newDevice) {
    std::lock_guard<std::mutex> control(controlMutex);
    device = newDevice;
    if (started && connection && connection->IsReady()) {
        RetargetLocked();
    }
}

void PulseCaptureMethod::GetAudioInfo(std::uint32_t& bitsPerSample, std::uint32_t& sampleRate, std::uint32_t& channels,
                                      Audio::AudioSampleFormat& format, double& bufferDurationMs) {
    bitsPerSample = 32;
    sampleRate = kSampleRate;
    channels = kChannels;
    format = Audio::AudioSampleFormat::Float32;
    bufferDurationMs = static_cast<double>(kFramesPerBuffer) * 1000.0 / kSampleRate;
}

std::string PulseCaptureMethod::CapturedSource() {
    std::lock_guard<std::mutex> control(controlMutex);
    return stream ? current.source : std::string();
}

void PulseCaptureMethod::ReportInfo() {
    if (auto* receiver = handler.Live()) {
        std::uint32_t bits = 0;
        std::uint32_t rate = 0;
        std::uint32_t channels = 0;
        Audio::AudioSampleFormat format = Audio::AudioSampleFormat::Unknown;
        double duration = 0.0;
        GetAudioInfo(bits, rate, channels, format, duration);
        receiver->OnAudioInfo(bits, rate, channels, format, duration);
    }
}

bool PulseCaptureMethod::FindTargetLocked(Target& target) {
    const auto server = connection->ServerInfo();
    if (!server) {
        return false;
    }
    if (!device.isOutput) {
        // Without a real input the server falls back to a monitor: that is played audio, not an input.
        const auto source =
            server->defaultSource.empty() ? std::nullopt : connection->SourceInfo(server->defaultSource);
        if (!source || source->isMonitor) {
            return false;
        }
        target.source = source->name;
        return true;
    }
    const auto sinks = connection->Sinks();
    if (!sinks) {
        return false;
    }
    auto monitorOf = [&](std::uint32_t index, const std::string& name) -> std::string {
        for (const auto& sink : *sinks) {
            if (sink.index == index || (!name.empty() && sink.name == name)) {
                return sink.monitorSource;
            }
        }
        return {};
    };
    if (device.isApplication) {
        const std::string id = Util::ToUtf8(device.id);
        if (const auto inputs = connection->SinkInputs()) {
            const int ownProcess = static_cast<int>(getpid());
            for (const auto& input : *inputs) {
                if (input.applicationId == id && input.processId != ownProcess) {
                    target.source = monitorOf(input.sink, {});
                    target.monitoredInput = input.index;
                    return !target.source.empty();
                }
            }
        }
    }
    target.source = monitorOf(PA_INVALID_INDEX, server->defaultSink);
    return !target.source.empty();
}

void PulseCaptureMethod::RetargetLocked() {
    Target target;
    if (!FindTargetLocked(target)) {
        CloseStreamLocked();
        return;
    }
    if (device.isApplication && target.monitoredInput == PA_INVALID_INDEX && !(current == target && stream)) {
        Log("ASCKCaptureMethodInternal: unable to find app with id %s, capturing desktop audio instead.\n",
            Util::ToUtf8(device.id).c_str());
    }
    if (stream && !streamFailed && target == current) {
        return;
    }
    CloseStreamLocked();
    if (OpenStreamLocked(target)) {
        if (!device.isOutput) {
            RefreshVolumeLocked();
        } else {
            gain = 1.0f;
            noiseFloor = kPlayedNoiseFloor;
        }
        ReportInfo();
    }
}

bool PulseCaptureMethod::OpenStreamLocked(const Target& target) {
    Audio::RecordStreamSetup setup;
    setup.name = "Corvane capture";
    setup.rate = kSampleRate;
    setup.channels = kChannels;
    setup.source = target.source;
    setup.monitoredInput = target.monitoredInput;
    setup.fragmentBytes = kFramesPerBuffer * kChannels * sizeof(float);
    setup.onState = &PulseCaptureMethod::OnStreamState;
    setup.onRead = &PulseCaptureMethod::OnRead;
    setup.userdata = this;
    Audio::PulseConnection::Lock lock(*connection);
    streamFailed = false;
    stagedFrames = 0;
    stream = Audio::OpenRecordStream(connection->Context(), setup);
    if (stream == nullptr) {
        Log("Failed to start capture of %s: %s\n", target.source.c_str(),
            pa_strerror(pa_context_errno(connection->Context())));
        return false;
    }
    current = target;
    return true;
}

void PulseCaptureMethod::CloseStreamLocked() {
    if (stream == nullptr) {
        return;
    }
    {
        Audio::PulseConnection::Lock lock(*connection);
        Audio::CloseStream(stream);
    }
    current = Target{};
    stagedFrames = 0;
}

void PulseCaptureMethod::RefreshVolumeLocked() {
    const auto source = current.source.empty() ? std::nullopt : connection->SourceInfo(current.source);
    if (!source) {
        gain = 1.0f;
        noiseFloor = kInputNoiseFloor;
        return;
    }
    // A source turned down by D dB is amplified by 10^(D/20) and its silence threshold lowered alike.
    const double maximumDb = 0.0;
    const double volumeDb = std::isfinite(source->volumeDb) ? source->volumeDb : -100.0;
    const float x = std::pow(10.0f, static_cast<float>(std::fabs(maximumDb - volumeDb)) / 10.0f);
    const float correction = std::sqrt(x);
    gain = correction;
    noiseFloor = kInputNoiseFloor / correction;
}

bool PulseCaptureMethod::HealthyLocked() {
    if (!started) {
        return true;
    }
    return connection && connection->IsReady() && stream != nullptr && !streamFailed;
}

void PulseCaptureMethod::RunWorker() {
    while (const auto raised = wakeUps.Take(kRetryInterval)) {
        bool retarget = (*raised & kRetarget) != 0;
        const bool volume = (*raised & kVolume) != 0;
        const bool lost = (*raised & kConnectionLost) != 0;
        std::lock_guard<std::mutex> control(controlMutex);
        if (lost) {
            Log("Sound server connection lost\n");
            CloseStreamLocked();
            connection.reset();
        }
        if (!connection || !connection->IsReady()) {
            connection.reset();
            if (!ConnectLocked()) {
                retarget = false;
            } else {
                retarget = true;
            }
        }
        if (started && (retarget || !HealthyLocked()) && connection) {
            RetargetLocked();
        }
        if (volume && started && !device.isOutput && connection) {
            RefreshVolumeLocked();
        }
        if (HealthyLocked()) {
            outage = false;
            outageReported = false;
            continue;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!outage) {
            outage = true;
            outageSince = now;
        } else if (!outageReported && now - outageSince >= kRecoveryTime) {
            outageReported = true;
            Log("[ASCKCaptureMethod.OnAudioDataError] Timeout, failed to recover from stream was stopped no source.\n");
            handler.ReportError(CaptureError::SourceLost);
        }
    }
}

void PulseCaptureMethod::OnStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseCaptureMethod*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        self->streamFailed = true;
        self->Wake(true, false);
    }
}

void PulseCaptureMethod::OnRead(pa_stream* stream, std::size_t, void* userdata) {
    auto* self = static_cast<PulseCaptureMethod*>(userdata);
    Audio::StageReadable(stream, self->staging.get(), self->stagedFrames, kFramesPerBuffer, kChannels, [self] {
        if (auto* receiver = self->handler.Live()) {
            receiver->OnAudioData(self->staging.get(), kFramesPerBuffer, self->noiseFloor.load(), self->gain.load());
        }
    });
}

}  // namespace AudioCapture
