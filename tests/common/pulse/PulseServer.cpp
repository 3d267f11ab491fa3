#include "PulseServer.h"

#include "tests/common/dbus/PrivateSessionBus.h"
#include "tests/common/wait/Eventually.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <thread>

namespace corvane::test {
namespace {

void Reap(pid_t& pid, int signal)
{
    if (pid <= 0) {
        return;
    }
    ::kill(pid, signal);
    int status = 0;
    ::waitpid(pid, &status, 0);
    pid = -1;
}

}  // namespace

PulseServer::PulseServer()
{
    char pattern[] = "/tmp/corvane-pulse-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) {
        folder = pattern;
        std::filesystem::create_directories(folder + "/home");
    }
}

PulseServer::~PulseServer()
{
    Kill();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

std::string PulseServer::Address() const
{
    return "unix:" + folder + (options.server == PulseServerOptions::Server::PipeWire ? "/pulse/native" : "/native");
}

void PulseServer::UseForThisProcess() const
{
    ::setenv("PULSE_SERVER", Address().c_str(), 1);
}

bool PulseServer::Start(const PulseServerOptions& newOptions)
{
    options = newOptions;
    return Restart();
}

bool PulseServer::Restart()
{
    if (folder.empty()) {
        return false;
    }
    Kill();
    return options.server == PulseServerOptions::Server::PipeWire ? StartPipeWire() : StartPulseAudio();
}

pid_t PulseServer::SpawnPart(const std::vector<std::string>& command, const std::string& logName) const
{
    const int logFile = ::open((folder + "/" + logName).c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    // The part dies with the test process even when that one aborts.
    std::vector<std::string> line = {"setpriv", "--pdeathsig", "KILL", "env", "HOME=" + folder + "/home",
                                     "XDG_RUNTIME_DIR=" + folder};
    if (options.server == PulseServerOptions::Server::PipeWire) {
        line.insert(line.end(), {"XDG_CONFIG_HOME=" + folder + "/config", "XDG_STATE_HOME=" + folder + "/state",
                                 "XDG_DATA_HOME=" + folder + "/data",
                                 "DBUS_SESSION_BUS_ADDRESS=unix:path=" + folder + "/bus"});
    } else {
        line.push_back("DBUS_SESSION_BUS_ADDRESS=disabled:");
    }
    line.insert(line.end(), command.begin(), command.end());
    const pid_t part = ChildProcess::spawn(line, -1, logFile);
    if (logFile >= 0) {
        ::close(logFile);
    }
    return part;
}

bool PulseServer::StartPulseAudio()
{
    std::ofstream script(folder + "/test.pa");
    script << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << folder << "/native\n";
    for (const auto& sink : options.sinks) {
        script << "load-module module-null-sink sink_name=" << sink << " sink_properties=device.description=" << sink
               << (options.rewindingSinks ? "" : " norewinds=1") << "\n";
    }
    if (options.withInput) {
        script << "load-module module-null-source source_name=microphone\n";
        script << "set-default-source microphone\n";
    }
    if (!options.sinks.empty()) {
        script << "set-default-sink " << options.sinks.front() << "\n";
    }
    for (const auto& line : options.extraLines) {
        script << line << "\n";
    }
    script.close();
    if (options.sampleRate != 0) {
        // The daemon reads its settings from the home folder it is given.
        std::filesystem::create_directories(folder + "/home/.config/pulse");
        std::ofstream settings(folder + "/home/.config/pulse/daemon.conf");
        settings << "default-sample-rate = " << options.sampleRate << "\n"
                 << "alternate-sample-rate = " << options.sampleRate << "\n";
    }
    std::filesystem::remove(folder + "/native");

    std::vector<std::string> command = {"pulseaudio", "-n", "-F", folder + "/test.pa", "--daemonize=no",
                                        "--exit-idle-time=-1", "--use-pid-file=no",
                                        options.realtime ? "--realtime=yes" : "--realtime=no",
                                        options.realtime ? "--high-priority=yes" : "--high-priority=no",
                                        "--disallow-exit", "--log-target=stderr"};
#if defined(__SANITIZE_THREAD__)
    // libpulse (not built with the race detector) shares lock-free rings with the server in shared
    // memory, which the detector reports as races; under it the clients talk over the socket only.
    command.push_back("--disable-shm=yes");
#endif
    pid = SpawnPart(command, "pa.log");
    if (pid <= 0) {
        return false;
    }
    return WaitUntilAnswering(std::chrono::seconds(5));
}

bool PulseServer::StartPipeWire()
{
    // The graph runs at the rate asked for; the null sinks are made at it too.
    std::filesystem::create_directories(folder + "/config/pipewire/pipewire.conf.d");
    if (options.sampleRate != 0) {
        std::ofstream settings(folder + "/config/pipewire/pipewire.conf.d/rate.conf");
        settings << "context.properties = { default.clock.rate = " << options.sampleRate
                 << " default.clock.allowed-rates = [ " << options.sampleRate << " ] }\n";
    }
    for (const char* stale : {"/bus", "/pipewire-0", "/pipewire-0.lock", "/pulse/native", "/pulse/pid"}) {
        std::filesystem::remove(folder + stale);
    }
    helpers.push_back(SpawnPart({"dbus-daemon", "--config-file=" + PrivateSessionBus::WriteConfiguration(folder),
                                 "--address=unix:path=" + folder + "/bus", "--nofork", "--nopidfile"},
                                "dbus.log"));
    if (!Eventually([&] { return std::filesystem::exists(folder + "/bus"); }, std::chrono::seconds(5))) {
        return false;
    }
    helpers.push_back(SpawnPart({"pipewire"}, "pipewire.log"));
    if (!Eventually([&] { return std::filesystem::exists(folder + "/pipewire-0"); }, std::chrono::seconds(5))) {
        return false;
    }
    helpers.push_back(SpawnPart({"wireplumber"}, "wireplumber.log"));
    pid = SpawnPart({"pipewire-pulse"}, "pipewire-pulse.log");
    if (pid <= 0 || !WaitUntilAnswering(std::chrono::seconds(10))) {
        return false;
    }
    const std::string rate = options.sampleRate != 0 ? " rate=" + std::to_string(options.sampleRate) : "";
    std::vector<std::string> lines;
    for (const auto& sink : options.sinks) {
        lines.push_back("load-module module-null-sink sink_name=" + sink + " sink_properties=device.description=" +
                        sink + rate);
    }
    if (options.withInput) {
        // PipeWire's server has no null source: a null node of the source class stands in.
        lines.push_back("load-module module-null-sink sink_name=microphone "
                        "sink_properties=media.class=Audio/Source/Virtual" +
                        rate);
        lines.push_back("set-default-source microphone");
    }
    if (!options.sinks.empty()) {
        lines.push_back("set-default-sink " + options.sinks.front());
    }
    lines.insert(lines.end(), options.extraLines.begin(), options.extraLines.end());
    for (const auto& line : lines) {
        std::vector<std::string> words;
        std::istringstream split(line);
        for (std::string word; split >> word;) {
            words.push_back(word);
        }
        if (Pactl(words).exit_code != 0) {
            return false;
        }
    }
    return true;
}

bool PulseServer::WaitUntilAnswering(std::chrono::milliseconds timeout) const
{
    // The daemon offers no readiness notice: ask until it answers.
    return Eventually([this] { return Pactl({"info"}).exit_code == 0; }, timeout);
}

void PulseServer::Kill()
{
    Reap(pid, SIGKILL);
    while (!helpers.empty()) {
        Reap(helpers.back(), SIGKILL);
        helpers.pop_back();
    }
}

CommandResult PulseServer::Pactl(const std::vector<std::string>& arguments) const
{
    std::vector<std::string> command = {"env", "PULSE_SERVER=" + Address(), "pactl"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return ChildProcess::run(command, "", std::chrono::seconds(5));
}

std::string PulseServer::WriteSignal(Signal signal, double seconds, float amplitude, float frequency,
                                     double clickPeriodSeconds) const
{
    constexpr int rate = 48000;
    const auto frames = static_cast<std::size_t>(seconds * rate);
    std::vector<float> samples(frames, 0.0f);
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    const auto period = static_cast<std::size_t>(clickPeriodSeconds * rate);
    for (std::size_t i = 0; i < frames; ++i) {
        const double phase = 2.0 * std::numbers::pi * frequency * static_cast<double>(i) / rate;
        switch (signal) {
        case Signal::Sine:
            samples[i] = amplitude * static_cast<float>(std::sin(phase));
            break;
        case Signal::Noise:
            samples[i] = amplitude * noise(random);
            break;
        case Signal::Clicks: {
            // A 5 ms burst of the tone at the start of every period.
            const std::size_t inPeriod = period > 0 ? i % period : i;
            samples[i] = inPeriod < rate / 200 ? amplitude * static_cast<float>(std::sin(phase)) : 0.0f;
            break;
        }
        }
    }
    return WriteSamples(samples);
}

std::string PulseServer::WriteSamples(const std::vector<float>& samples) const
{
    const std::string path = folder + "/signal-" + std::to_string(files++) + ".raw";
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(samples.data()), static_cast<std::streamsize>(samples.size() * 4));
    return path;
}

PulsePlayer::~PulsePlayer()
{
    Stop();
}

bool PulsePlayer::Start(const PulseServer& server, const Identity& identity, const std::string& signalFile,
                        const std::string& sink)
{
    Stop();
    const int input = ::open(signalFile.c_str(), O_RDONLY);
    if (input < 0) {
        return false;
    }
    // 200 ms queued at the server, as a media player keeps: with 20 ms a player starved by a loaded
    // machine underran many times a second, and the server played silence for it.
    std::vector<std::string> command = {"env",
                                        "PULSE_SERVER=" + server.Address(),
                                        "pacat",
                                        "--playback",
                                        "--raw",
                                        "--format=float32le",
                                        "--rate=48000",
                                        "--channels=1",
                                        "--latency-msec=200",
                                        "--client-name=" + identity.name,
                                        "--property=application.name=" + identity.name,
                                        "--property=application.process.binary=" + identity.binary};
    if (!identity.id.empty()) {
        command.push_back("--property=application.id=" + identity.id);
    }
    if (!sink.empty()) {
        command.push_back("--device=" + sink);
    }
    const int quiet = ::open("/dev/null", O_WRONLY);
    pid = ChildProcess::spawn(command, input, quiet);
    ::close(input);
    if (quiet >= 0) {
        ::close(quiet);
    }
    return pid > 0;
}

void PulsePlayer::Stop()
{
    Reap(pid, SIGTERM);
}

}  // namespace corvane::test
