// Click-to-speakers delay of the loopback pass-through on the real road, against PulseAudio's own
// module-loopback on the same daemon: a private PulseAudio with the loaded "Corvane Audio" device, a
// player client sending clicks into it, and two listeners on one clock: the device's monitor (the click
// as it enters the device) and the speakers' monitor (the click as the user hears it). A click's
// onset is timed in both the same way, so the difference is the delay of whatever carries the sound
// from the device to the speakers: the program's pass-through, or module-loopback at its 20 ms setting.
// The clicks come at irregular gaps and are matched by the mode of all differences, so a delay longer
// than a gap is read as it is.
// The pass-through's "Dropping buffer due to high latency" lines are counted, in all and after the
// first 4 seconds, and the process's heap allocations per captured buffer while it runs. The
// pass-through is measured with the capture thread on time, and with it 150 ms late every 100 buffers
// (as a loaded machine or a slow analysis makes it): a late thread must cost a gap, not lasting delay.
// Both carriers are measured to outputs made with norewinds=1 and to rewinding ones (rewinds=1), as
// PulseAudio makes null sinks by default: a fresh one does not play what a stream joining it writes
// for up to 2 s, which must cost the start, not lasting delay.

#include "bench/common/AllocationCounter.h"

#include "Source/Audio/AudioLog.h"
#include "Source/Audio/MusicAnalyser.h"
#include "Source/Audio/PulseConnection.h"
#include "Source/Audio/PlatformAudioService.h"
#include "Source/AudioCapture/AudioCapturer.h"
#include "Source/AudioCapture/LoopbackCaptureMethod.h"

#include "common/pulse/ClickDelays.h"
#include "common/pulse/OnsetDetector.h"
#include "common/pulse/PulseServer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kRun = std::chrono::seconds(24);
constexpr auto kSettling = std::chrono::seconds(4);
constexpr double kSignalSeconds = 40.0;
// Clicks are further apart than this (see IrregularClickTimes).
constexpr double kMaximumDelaySeconds = 1.5;

// Times click onsets in the buffers it receives, on the steady clock from `epoch`.
class OnsetTimer : public AudioCapture::IAudioCaptureMethodHandler {
public:
    explicit OnsetTimer(Clock::time_point epoch) : epoch(epoch) {}

    void OnAudioInfo(std::uint32_t, std::uint32_t, std::uint32_t, Audio::AudioSampleFormat, double) override {}

    void OnAudioData(const void* samples, std::uint32_t frames, float, float) override
    {
        const double delivered = std::chrono::duration<double>(Clock::now() - epoch).count();
        std::lock_guard<std::mutex> lock(mutex);
        detector.Feed(static_cast<const float*>(samples), frames, delivered);
    }

    void OnAudioDataError(AudioCapture::CaptureError) override {}

    std::vector<double> Onsets()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return detector.Onsets();
    }

private:
    Clock::time_point epoch;
    std::mutex mutex;
    corvane::test::OnsetDetector detector{48000};
};

// Records one source (a sink's monitor) on a connection of its own, in 1024-frame fragments, and hands
// what it reads to an onset timer.
class MonitorListener {
public:
    MonitorListener(std::shared_ptr<OnsetTimer> timer, const std::string& source) : timer(std::move(timer))
    {
        if (!connection.Connect()) {
            return;
        }
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
        Audio::PulseConnection::Lock lock(connection);
        stream = pa_stream_new(connection.Context(), "onsets", &spec, nullptr);
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize = 1024 * sizeof(float);
        pa_stream_set_read_callback(stream, &MonitorListener::OnRead, this);
        pa_stream_connect_record(stream, source.c_str(), &attributes,
                                 static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY | PA_STREAM_DONT_MOVE));
    }
    ~MonitorListener()
    {
        if (stream != nullptr) {
            Audio::PulseConnection::Lock lock(connection);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
    }

private:
    static constexpr std::uint32_t kRate = 48000;

    static void OnRead(pa_stream* stream, std::size_t, void* userdata)
    {
        auto* self = static_cast<MonitorListener*>(userdata);
        const void* data = nullptr;
        std::size_t bytes = 0;
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
            if (data != nullptr) {
                self->timer->OnAudioData(data, static_cast<std::uint32_t>(bytes / sizeof(float)), 0.0f, 1.0f);
            }
            pa_stream_drop(stream);
        }
    }

    std::shared_ptr<OnsetTimer> timer;
    Audio::PulseConnection connection{"Onset listener"};
    pa_stream* stream = nullptr;
};

// Analyses the captured buffers on the capture thread as the audio light synchroniser does (the music
// analyser), and counts the process's heap allocations per buffer while they flow.
class AnalysingSink : public AudioCapture::IAudioCaptureSink {
public:
    explicit AnalysingSink(std::chrono::milliseconds lateness) : lateness(lateness) {}

    void OnAudioInfo(const Audio::AudioInfo& info) override { music->SetAudioInfo(info, false); }
    void OnAudioData(const Audio::AudioData& data) override
    {
        bool minor = false;
        bool major = false;
        music->Analyse(data, parameters, kLightChannels, minor, major, outputs);
        ++buffers;
        if (lateness.count() > 0 && buffers % 100 == 50) {
            std::this_thread::sleep_for(lateness);
        }
        if (buffers == 200) {
            allocationsAt200 = corvane::bench::AllocationCount();
        } else if (buffers == 400) {
            allocationsPerBuffer = static_cast<double>(corvane::bench::AllocationCount() - allocationsAt200) / 200.0;
        }
    }
    void OnAudioDataError(AudioCapture::CaptureError) override {}

    static constexpr std::uint32_t kLightChannels = 4;
    std::chrono::milliseconds lateness;
    std::shared_ptr<Audio::MusicAnalyser> music = Audio::MusicAnalyser::Create(Audio::MusicAnalyserOptions{});
    Audio::MusicAnalyserParams parameters;
    std::vector<float> outputs = std::vector<float>(kLightChannels, 0.0f);
    int buffers = 0;
    std::uint64_t allocationsAt200 = 0;
    double allocationsPerBuffer = -1.0;
};

// What one carrier from the device to the speakers is measured with. `start` begins carrying,
// `stop` ends it.
struct Carrier {
    std::function<bool(corvane::test::PulseServer&)> start;
    std::function<void()> stop;
};

// Runs the clicks through the carrier and writes the figures into the state's counters.
void MeasureClickToSpeakers(benchmark::State& state, const Carrier& carrier, bool rewindingOutputs) {
    std::atomic<int> drops{0};
    std::atomic<int> lateDrops{0};
    std::atomic<bool> settled{false};
    Audio::SetLogReceiver([&](const std::string& line) {
        if (line.rfind("Dropping buffer due to high latency", 0) == 0) {
            ++drops;
            lateDrops += settled ? 1 : 0;
        }
    });
    corvane::test::PulseServer server;
    corvane::test::PulseServerOptions options;
    options.extraLines = {"load-module module-null-sink sink_name=corvane_audio sink_properties=\"device.description="
                          "'Corvane Audio' corvane.driver.version=1\" norewinds=1"};
    options.rewindingSinks = rewindingOutputs;
    if (!server.Start(options)) {
        state.SkipWithError("pulseaudio did not start");
        return;
    }
    server.UseForThisProcess();
    // The carrier alone is measured: no watchdog moves the default output meanwhile.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);

    const auto clickTimes = corvane::test::IrregularClickTimes(kSignalSeconds);
    const auto signal = server.WriteSamples(corvane::test::ClickSignal(clickTimes, kSignalSeconds, 48000));
    corvane::test::PulsePlayer player;
    player.Start(server, {"Clicks", "clicks", ""}, signal, "corvane_audio");
    const auto epoch = Clock::now();
    auto played = std::make_shared<OnsetTimer>(epoch);
    auto heard = std::make_shared<OnsetTimer>(epoch);
    auto playedListener = std::make_unique<MonitorListener>(played, "corvane_audio.monitor");
    auto heardListener = std::make_unique<MonitorListener>(heard, "speakers.monitor");
    if (!carrier.start(server)) {
        state.SkipWithError("the carrier did not start");
        return;
    }
    const double settledAt = std::chrono::duration<double>(Clock::now() - epoch + kSettling).count();
    std::this_thread::sleep_for(kSettling);
    settled = true;
    std::this_thread::sleep_for(kRun - kSettling);
    carrier.stop();
    player.Stop();
    playedListener.reset();
    heardListener.reset();
    Audio::SetLogReceiver({});

    // Each click heard on the speakers is matched to the one played into the device by the delay
    // that most differences agree on (see MatchClicks); the steady delay is taken after the settling time.
    const auto playedOnsets = played->Onsets();
    const auto delays = corvane::test::MatchClicks(playedOnsets, heard->Onsets(), kMaximumDelaySeconds);
    const auto firstSettled = static_cast<std::size_t>(
        std::lower_bound(playedOnsets.begin(), playedOnsets.end(), settledAt) - playedOnsets.begin());
    state.counters["clicks_played"] = static_cast<double>(delays.played);
    state.counters["clicks_heard"] = static_cast<double>(delays.matched);
    state.counters["delay_mode_ms"] = delays.modeMs;
    state.counters["delay_median_ms"] = delays.MedianMs();
    state.counters["delay_max_ms"] = delays.MaximumMs();
    state.counters["steady_median_ms"] = delays.MedianMs(firstSettled);
    state.counters["steady_max_ms"] = delays.MaximumMs(firstSettled);
    state.counters["drop_lines"] = drops.load();
    state.counters["drop_lines_after_4s"] = lateDrops.load();
}

void PassThroughClickToSpeakers(benchmark::State& state)
{
    for (auto _ : state) {
        std::vector<std::function<void()>> mainList;
        std::mutex listMutex;
        Audio::MainThreadQueue queue = [&](std::function<void()> function) {
            std::lock_guard<std::mutex> lock(listMutex);
            mainList.push_back(std::move(function));
        };
        std::shared_ptr<Audio::PlatformAudioService> service;
        std::shared_ptr<AudioCapture::AudioCapturer> capturer;
        auto analysing = std::make_shared<AnalysingSink>(std::chrono::milliseconds(state.range(0)));
        Carrier passThrough;
        passThrough.start = [&](corvane::test::PulseServer&) {
            std::int32_t code = 0;
            service = Audio::PlatformAudioService::Create(queue, code);
            if (!service) {
                return false;
            }
            AudioCapture::AudioCapturerContext context;
            context.audioService = service;
            context.mainThreadQueue = queue;
            context.settings = [] { return AudioCapture::AudioDeviceSettings{}; };
            context.createCaptureMethod = [service](AudioCapture::AudioCapturer&) {
                return std::make_shared<AudioCapture::LoopbackCaptureMethod>(service);
            };
            capturer = AudioCapture::AudioCapturer::Create(std::move(context), code);
            if (!capturer) {
                return false;
            }
            capturer->AddSink(analysing);
            capturer->Start(true);
            return true;
        };
        passThrough.stop = [&] {
            capturer->Stop();
            capturer.reset();
            service->UnInit();
        };
        MeasureClickToSpeakers(state, passThrough, state.range(1) != 0);
        state.counters["allocs_per_buffer"] = analysing->allocationsPerBuffer;
    }
}
BENCHMARK(PassThroughClickToSpeakers)
    ->ArgNames({"late_ms", "rewinds"})
    ->ArgsProduct({{0, 150}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

// PulseAudio's own loopback from the device's monitor to the speakers, at its 20 ms setting.
void ModuleLoopbackClickToSpeakers(benchmark::State& state)
{
    for (auto _ : state) {
        Carrier moduleLoopback;
        corvane::test::PulseServer* daemon = nullptr;
        moduleLoopback.start = [&](corvane::test::PulseServer& server) {
            daemon = &server;
            return server
                       .Pactl({"load-module", "module-loopback", "source=corvane_audio.monitor", "sink=speakers",
                               "latency_msec=20"})
                       .exit_code == 0;
        };
        moduleLoopback.stop = [&] { daemon->Pactl({"unload-module", "module-loopback"}); };
        MeasureClickToSpeakers(state, moduleLoopback, state.range(0) != 0);
    }
}
BENCHMARK(ModuleLoopbackClickToSpeakers)->ArgName("rewinds")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
