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

PulseCaptureMethod::PulseCaptureMethod() : mStaging(std::make_unique<float[]>(kFramesPerBuffer * kChannels)) {}

PulseCaptureMethod::~PulseCaptureMethod() {
    mWakeUps.Stop();
    mWorker.reset();
    std::lock_guard<std::mutex> control(mControlMutex);
    mStarted = false;
    CloseStreamLocked();
    mConnection.reset();
}

std::int32_t PulseCaptureMethod::Init(const Audio::AudioDevice& newDevice,
                                      std::weak_ptr<IAudioCaptureMethodHandler> newHandler) {
    {
        std::lock_guard<std::mutex> control(mControlMutex);
        mHandler.Set(std::move(newHandler));
        mDevice = newDevice;
        if (!ConnectLocked()) {
            Log("Sound server not reachable, capture starts when it is\n");
        }
    }
    mWorker = std::make_unique<support::Thread>(kThreadName, [this] { RunWorker(); });
    ReportInfo();
    return 0;
}

bool PulseCaptureMethod::ConnectLocked() {
    if (mConnection && mConnection->IsReady()) {
        return true;
    }
    mConnection = Audio::PulseConnection::Open(
        "AudioCaptureLp",
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER |
                                            PA_SUBSCRIPTION_MASK_SOURCE | PA_SUBSCRIPTION_MASK_SINK),
        [this](pa_subscription_event_type_t type, std::uint32_t) {
            const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
            Wake(facility != PA_SUBSCRIPTION_EVENT_SOURCE ||
                     (type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE,
                 facility == PA_SUBSCRIPTION_EVENT_SOURCE);
        },
        [this] { mWakeUps.Raise(kConnectionLost); });
    return mConnection != nullptr;
}

void PulseCaptureMethod::Wake(bool retarget, bool volume) {
    mWakeUps.Raise((retarget ? kRetarget : 0) | (volume ? kVolume : 0));
}

void PulseCaptureMethod::Start() {
    std::lock_guard<std::mutex> control(mControlMutex);
    if (mStarted) {
        return;
    }
    mStarted = true;
    if (ConnectLocked()) {
        RetargetLocked();
    }
    Wake(false, false);
}

void PulseCaptureMethod::Stop() {
    std::lock_guard<std::mutex> control(mControlMutex);
    mStarted = false;
    CloseStreamLocked();
    mOutage = false;
    mOutageReported = false;
}

void PulseCaptureMethod::SetAudioDevice(const Audio::AudioDevice& newDevice) {
    std::lock_guard<std::mutex> control(mControlMutex);
    mDevice = newDevice;
    if (mStarted && mConnection && mConnection->IsReady()) {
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
    std::lock_guard<std::mutex> control(mControlMutex);
    return mStream ? mCurrent.source : std::string();
}

void PulseCaptureMethod::ReportInfo() {
    if (auto* receiver = mHandler.Live()) {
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
    const auto server = mConnection->ServerInfo();
    if (!server) {
        return false;
    }
    if (!mDevice.isOutput) {
        // Without a real input the server falls back to a monitor: that is played audio, not an input.
        const auto source =
            server->defaultSource.empty() ? std::nullopt : mConnection->SourceInfo(server->defaultSource);
        if (!source || source->isMonitor) {
            return false;
        }
        target.source = source->name;
        return true;
    }
    const auto sinks = mConnection->Sinks();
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
    if (mDevice.isApplication) {
        const std::string id = Util::ToUtf8(mDevice.id);
        if (const auto inputs = mConnection->SinkInputs()) {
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
    if (mDevice.isApplication && target.monitoredInput == PA_INVALID_INDEX && !(mCurrent == target && mStream)) {
        Log("ASCKCaptureMethodInternal: unable to find app with id %s, capturing desktop audio instead.\n",
            Util::ToUtf8(mDevice.id).c_str());
    }
    if (mStream && !mStreamFailed && target == mCurrent) {
        return;
    }
    CloseStreamLocked();
    if (OpenStreamLocked(target)) {
        if (!mDevice.isOutput) {
            RefreshVolumeLocked();
        } else {
            mGain = 1.0f;
            mNoiseFloor = kPlayedNoiseFloor;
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
    Audio::PulseConnection::Lock lock(*mConnection);
    mStreamFailed = false;
    mStagedFrames = 0;
    mStream = Audio::OpenRecordStream(mConnection->Context(), setup);
    if (mStream == nullptr) {
        Log("Failed to start capture of %s: %s\n", target.source.c_str(),
            pa_strerror(pa_context_errno(mConnection->Context())));
        return false;
    }
    mCurrent = target;
    return true;
}

void PulseCaptureMethod::CloseStreamLocked() {
    if (mStream == nullptr) {
        return;
    }
    {
        Audio::PulseConnection::Lock lock(*mConnection);
        Audio::CloseStream(mStream);
    }
    mCurrent = Target{};
    mStagedFrames = 0;
}

void PulseCaptureMethod::RefreshVolumeLocked() {
    const auto source = mCurrent.source.empty() ? std::nullopt : mConnection->SourceInfo(mCurrent.source);
    if (!source) {
        mGain = 1.0f;
        mNoiseFloor = kInputNoiseFloor;
        return;
    }
    // A source turned down by D dB is amplified by 10^(D/20) and its silence threshold lowered alike.
    const double maximumDb = 0.0;
    const double volumeDb = std::isfinite(source->volumeDb) ? source->volumeDb : -100.0;
    const float x = std::pow(10.0f, static_cast<float>(std::fabs(maximumDb - volumeDb)) / 10.0f);
    const float correction = std::sqrt(x);
    mGain = correction;
    mNoiseFloor = kInputNoiseFloor / correction;
}

bool PulseCaptureMethod::HealthyLocked() {
    if (!mStarted) {
        return true;
    }
    return mConnection && mConnection->IsReady() && mStream != nullptr && !mStreamFailed;
}

void PulseCaptureMethod::RunWorker() {
    while (const auto raised = mWakeUps.Take(kRetryInterval)) {
        bool retarget = (*raised & kRetarget) != 0;
        const bool volume = (*raised & kVolume) != 0;
        const bool lost = (*raised & kConnectionLost) != 0;
        std::lock_guard<std::mutex> control(mControlMutex);
        // An outage counts from when it is first seen, not from when the attempts below gave up: a
        // query to a server that has just died can wait out its own time-out first.
        const auto seen = std::chrono::steady_clock::now();
        if (lost) {
            Log("Sound server connection lost\n");
            CloseStreamLocked();
            mConnection.reset();
        }
        if (!mConnection || !mConnection->IsReady()) {
            mConnection.reset();
            if (!ConnectLocked()) {
                retarget = false;
            } else {
                retarget = true;
            }
        }
        if (mStarted && (retarget || !HealthyLocked()) && mConnection) {
            RetargetLocked();
        }
        if (volume && mStarted && !mDevice.isOutput && mConnection) {
            RefreshVolumeLocked();
        }
        if (HealthyLocked()) {
            mOutage = false;
            mOutageReported = false;
            continue;
        }
        if (!mOutage) {
            mOutage = true;
            mOutageSince = seen;
        } else if (!mOutageReported && std::chrono::steady_clock::now() - mOutageSince >= kRecoveryTime) {
            mOutageReported = true;
            Log("[ASCKCaptureMethod.OnAudioDataError] Timeout, failed to recover from stream was stopped no source.\n");
            mHandler.ReportError(CaptureError::SourceLost);
        }
    }
}

void PulseCaptureMethod::OnStreamState(pa_stream* stream, void* userdata) {
    auto* self = static_cast<PulseCaptureMethod*>(userdata);
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        self->mStreamFailed = true;
        self->Wake(true, false);
    }
}

void PulseCaptureMethod::OnRead(pa_stream* stream, std::size_t, void* userdata) {
    auto* self = static_cast<PulseCaptureMethod*>(userdata);
    Audio::StageReadable(stream, self->mStaging.get(), self->mStagedFrames, kFramesPerBuffer, kChannels, [self] {
        if (auto* receiver = self->mHandler.Live()) {
            receiver->OnAudioData(self->mStaging.get(), kFramesPerBuffer, self->mNoiseFloor.load(), self->mGain.load());
        }
    });
}

}  // namespace AudioCapture
