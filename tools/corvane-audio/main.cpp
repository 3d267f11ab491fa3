// corvane-audio: a developer tool over the program's audio road.
//   --list                       prints the capturable sources (id, name, flags)
//   --capture ID [--seconds N]   captures N seconds (default 5) from the source with that id ("output",
//        [--channels C]          "input" or an application's id) and prints the level, the beats of
//        [--wav FILE]            the energy and beat analyser and the music analyser's outputs and
//                                events; --wav also writes the captured mix as a WAVE file
//        [--loopback]            captures played audio through "Corvane Audio" and passes it on to the
//                                real output instead of reading the output's monitor; the watchdog
//                                helper makes "Corvane Audio" the default output meanwhile
//   --load-driver                loads the loopback device "Corvane Audio" (as the program's action does)
// The sound server is the one libpulse finds (PULSE_SERVER or the user's default).

#include "Source/Audio/AudioAnalyser.h"
#include "Source/Audio/AudioLog.h"
#include "Source/Audio/AudioUtil.h"
#include "Source/Audio/MusicAnalyser.h"
#include "Source/Audio/PlatformAudioService.h"
#include "Source/AudioCapture/AudioCapturer.h"
#include "Source/AudioCapture/LoopbackCaptureMethod.h"
#include "Source/AudioCapture/PulseCaptureMethod.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/TextConversions.h"

#include <QCoreApplication>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

int Usage(FILE* stream, int code) {
    std::fprintf(stream,
                 "usage: corvane-audio --list\n"
                 "       corvane-audio --capture ID [--seconds N] [--channels C] [--wav FILE] [--loopback]\n"
                 "       corvane-audio --load-driver\n"
                 "  --list          print the capturable sources: id, name and flags\n"
                 "  --capture ID    capture the source with that id (output, input or an application id)\n"
                 "  --seconds N     how long to capture (default 5)\n"
                 "  --channels C    light channels of the music analyser (default 4)\n"
                 "  --wav FILE      also write what was captured (mean of left and right) as a WAVE file\n"
                 "  --loopback      capture through \"Corvane Audio\", passing the sound on to the output\n"
                 "  --load-driver   load the loopback device \"Corvane Audio\" on the sound server\n");
    return code;
}

// Feeds both analysers on the capture thread and keeps the figures the tool prints.
class AnalysingSink : public AudioCapture::IAudioCaptureSink {
public:
    AnalysingSink(std::uint32_t channels, std::size_t keepFrames)
        : energy(Audio::AudioAnalyser::Create()),
          music(Audio::MusicAnalyser::Create(Audio::MusicAnalyserOptions{})),
          channels(channels),
          outputs(channels, 0.0f),
          levels(2, 0.0f) {
        recording.reserve(keepFrames);
        keep = keepFrames;
    }

    void OnAudioInfo(const Audio::AudioInfo& newInfo) override {
        std::lock_guard<std::mutex> lock(mutex);
        info = newInfo;
        energy->SetAudioInfo(info);
        music->SetAudioInfo(info, false);
        std::printf("format: %u Hz, %u channels, %u bits, format %d, %.3f ms per buffer\n", info.sampleRate,
                    info.channels, info.bitsPerSample, static_cast<int>(info.format), info.bufferDurationMs);
    }

    void OnAudioData(const Audio::AudioData& data) override {
        std::lock_guard<std::mutex> lock(mutex);
        ++buffers;
        const auto* samples = static_cast<const float*>(data.samples);
        for (std::uint32_t i = 0; i < data.frames; ++i) {
            const float mono = (samples[2 * i] + samples[2 * i + 1]) * 0.5f;
            squareSum += static_cast<double>(samples[2 * i]) * samples[2 * i];
            peak = std::max(peak, std::fabs(samples[2 * i]));
            if (recording.size() < keep) {
                recording.push_back(mono);
            }
        }
        frames += data.frames;
        energy->Analyse(data, energyOptions, levels, energyOptions.fluxThreshold);
        const bool beat = levels[0] == energyOptions.highLevel || levels[1] == energyOptions.highLevel;
        beats += beat && !inBeat ? 1 : 0;
        inBeat = beat;
        bool minor = false;
        bool major = false;
        music->Analyse(data, musicParams, channels, minor, major, outputs);
        minorEvents += minor ? 1 : 0;
        majorEvents += major ? 1 : 0;
    }

    void OnAudioDataError(AudioCapture::CaptureError error) override {
        std::printf("capture error %d\n", static_cast<int>(error));
    }

    // Prints the figures; false when the WAVE file could not be written.
    bool Report(const std::string& wavPath) {
        std::lock_guard<std::mutex> lock(mutex);
        const double rms = frames ? std::sqrt(squareSum / static_cast<double>(frames)) : 0.0;
        std::printf("buffers: %llu (%llu frames)\n", static_cast<unsigned long long>(buffers),
                    static_cast<unsigned long long>(frames));
        std::printf("level: rms %.2f dBFS, peak %.2f dBFS (left channel)\n", 20.0 * std::log10(std::max(rms, 1e-9)),
                    20.0 * std::log10(std::max<double>(peak, 1e-9)));
        std::printf("beats: %d (preheat %llu ms of 10000)\n", beats,
                    static_cast<unsigned long long>(static_cast<Audio::AudioAnalyser&>(*energy).PreheatMs()));
        std::printf("music events: %d minor, %d major\n", minorEvents, majorEvents);
        const auto state = music->Read();
        std::printf("music outputs:");
        for (float output : state.outputs) {
            std::printf(" %.3f", output);
        }
        std::printf("\nband centres (Hz):");
        for (float centre : state.centres) {
            std::printf(" %.1f", centre);
        }
        std::printf("\nbass cutoff note: %.2f, peak follower: %.3f\n", state.bassCutoff, state.peakFollower);
        if (!wavPath.empty()) {
            Audio::AudioInfo wavInfo = info;
            wavInfo.sampleRate = info.sampleRate ? info.sampleRate : 48000;
            if (Audio::AudioUtil::WriteWavFile(wavPath, recording.data(), static_cast<std::uint32_t>(recording.size()),
                                               wavInfo)) {
                std::printf("wrote %s (%zu frames)\n", wavPath.c_str(), recording.size());
            } else {
                std::fprintf(stderr, "corvane-audio: could not write %s\n", wavPath.c_str());
                return false;
            }
        }
        return true;
    }

private:
    std::mutex mutex;
    std::shared_ptr<Audio::IAudioAnalyser> energy;
    std::shared_ptr<Audio::MusicAnalyser> music;
    Audio::AudioAnalyserOptions energyOptions;
    Audio::MusicAnalyserParams musicParams;
    std::uint32_t channels;
    std::vector<float> outputs;
    std::vector<float> levels;
    std::vector<float> recording;
    std::size_t keep = 0;
    Audio::AudioInfo info;
    std::uint64_t buffers = 0;
    std::uint64_t frames = 0;
    double squareSum = 0.0;
    float peak = 0.0f;
    int beats = 0;
    bool inBeat = false;
    int minorEvents = 0;
    int majorEvents = 0;
};

void Flags(const Audio::AudioDevice& device) {
    std::printf("%s%s%s", device.isDefault ? " default" : "", device.isOutput ? " output" : " input",
                device.isApplication ? " application" : "");
}

int List(const std::shared_ptr<Audio::PlatformAudioService>& service) {
    std::vector<Audio::AudioDevice> devices;
    service->GetAudioDevices(devices);
    for (const auto& device : devices) {
        std::printf("%-32s %-32s", Util::ToUtf8(device.id).c_str(), Util::ToUtf8(device.name).c_str());
        Flags(device);
        std::printf("%s%s\n", device.icon.empty() ? "" : " icon=", device.icon.c_str());
    }
    const std::string loopback = service->FindLoopbackDevice();
    if (!loopback.empty()) {
        std::printf("loopback device %s, driver version %d, clients:", loopback.c_str(), service->GetDriverVersion());
        for (const int client : service->GetLoopbackClients()) {
            std::printf(" %d", client);
        }
        std::printf("\n");
    }
    return 0;
}

int Capture(const std::shared_ptr<Audio::PlatformAudioService>& service,
            const std::shared_ptr<Util::Executor>& executor, const std::string& id, double seconds,
            std::uint32_t channels, const std::string& wavPath, bool loopback) {
    auto sink = std::make_shared<AnalysingSink>(channels, static_cast<std::size_t>(seconds * 48000.0));
    AudioCapture::AudioCapturerContext context;
    context.audioService = service;
    context.mainThreadQueue = Audio::QueueOn(executor);
    context.settings = [id] { return AudioCapture::AudioDeviceSettings{false, id}; };
    context.createCaptureMethod = [service, loopback](AudioCapture::AudioCapturer&) {
        return loopback ? std::shared_ptr<AudioCapture::IAudioCaptureMethod>(
                              std::make_shared<AudioCapture::LoopbackCaptureMethod>(service))
                        : std::make_shared<AudioCapture::PulseCaptureMethod>();
    };
    std::int32_t code = 0;
    auto capturer = AudioCapture::AudioCapturer::Create(std::move(context), code);
    if (!capturer) {
        std::fprintf(stderr, "corvane-audio: capture cannot start (code %d)\n", code);
        return 1;
    }
    if (Util::ToUtf8(capturer->GetAudioDevice().id) != id) {
        // The capturer falls back to the default source; the tool captures only what was asked for.
        std::fprintf(stderr, "corvane-audio: no source \"%s\" (see --list)\n", id.c_str());
        return 1;
    }
    capturer->AddSink(sink);
    capturer->Start(true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        executor->RunMainThreadTasks();
        std::this_thread::sleep_for(std::chrono::milliseconds(33));
    }
    capturer->Stop();
    executor->RunMainThreadTasks();
    std::printf("capture rate: %.2f buffers/s, late share %.3f\n", capturer->GetCaptureRate(),
                capturer->GetOverrunRatio());
    return sink->Report(wavPath) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    // The watchdog is told about the pass-through over the session bus, which needs the application object.
    QCoreApplication application(argc, argv);
    bool list = false;
    bool loadDriver = false;
    bool loopback = false;
    std::string captureId;
    std::string wavPath;
    double seconds = 5.0;
    long channels = 4;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--list") {
            list = true;
        } else if (argument == "--capture" && hasValue) {
            captureId = argv[++i];
        } else if (argument == "--seconds" && hasValue) {
            seconds = std::strtod(argv[++i], nullptr);
        } else if (argument == "--channels" && hasValue) {
            channels = std::strtol(argv[++i], nullptr, 10);
        } else if (argument == "--wav" && hasValue) {
            wavPath = argv[++i];
        } else if (argument == "--loopback") {
            loopback = true;
        } else if (argument == "--load-driver") {
            loadDriver = true;
        } else if (argument == "--help" || argument == "-h") {
            return Usage(stdout, 0);
        } else {
            std::fprintf(stderr, "corvane-audio: unknown or incomplete argument \"%s\"\n", argument.c_str());
            return Usage(stderr, 2);
        }
    }
    if (static_cast<int>(list) + static_cast<int>(loadDriver) + static_cast<int>(!captureId.empty()) != 1 ||
        (loopback && captureId.empty()) || !(seconds > 0.0 && seconds <= 3600.0) || channels < 1 || channels > 32) {
        return Usage(stderr, 2);
    }
    // The tool's messages go to its standard output, a line at a time even into a pipe or a file, so
    // that whoever watches sees each when it happens.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    Audio::SetLogReceiver([](const std::string& line) { std::fputs(line.c_str(), stdout); });
    auto executor = std::make_shared<Util::Executor>();
    std::int32_t code = 0;
    auto service = Audio::PlatformAudioService::Create(Audio::QueueOn(executor), code);
    if (!service) {
        std::fprintf(stderr, "corvane-audio: audio service failed (code %d)\n", code);
        return 1;
    }
    int result = 0;
    if (loadDriver) {
        result = service->LoadAudioCaptureDriver() ? 0 : 1;
        std::printf("loopback device: %s\n", result == 0 ? service->FindLoopbackDevice().c_str() : "not loaded");
    } else if (list) {
        result = List(service);
    } else {
        result =
            Capture(service, executor, captureId, seconds, static_cast<std::uint32_t>(channels), wavPath, loopback);
    }
    service->UnInit();
    return result;
}
