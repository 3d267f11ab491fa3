#pragma once

#include "common/app/CaptureRecorder.h"

#include "common/files/ScratchFolder.h"
#include "common/pulse/PulseServer.h"
#include "common/sim/ChildProcess.h"
#include "common/wait/Eventually.h"

#include <rapidjson/document.h>

#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace corvane::test {

// What the sound server shows from outside, read with pactl and parecord as a user would.
class SoundServerState {
public:
    explicit SoundServerState(const PulseServer& server) : server(server) {}

    std::string DefaultSink() const
    {
        std::string name = server.Pactl({"get-default-sink"}).output;
        while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) {
            name.pop_back();
        }
        return name;
    }

    // The sink the stream of the application with that name plays on; empty when it plays nowhere.
    std::string SinkOfStream(const std::string& application) const
    {
        const auto sink = StreamField(application, "sink");
        return sink < 0 ? std::string() : SinkName(static_cast<unsigned>(sink));
    }

    // Moves the application's stream by hand, as a user does in a mixer: it no longer follows the default.
    bool MoveStream(const std::string& application, const std::string& sink) const
    {
        const auto index = StreamField(application, "index");
        return index >= 0 && server.Pactl({"move-sink-input", std::to_string(index), sink}).exit_code == 0;
    }

    // Whether a stream records from the source with that name.
    bool Recorded(const std::string& source) const
    {
        rapidjson::Document sources = Json({"list", "sources"});
        rapidjson::Document outputs = Json({"list", "source-outputs"});
        if (!sources.IsArray() || !outputs.IsArray()) {
            return false;
        }
        for (const auto& entry : sources.GetArray()) {
            if (entry["name"].GetString() != source) {
                continue;
            }
            for (const auto& output : outputs.GetArray()) {
                if (output["source"].GetUint() == entry["index"].GetUint()) {
                    return true;
                }
            }
        }
        return false;
    }

    // The server's index of a sink; -1 when there is none.
    long SinkIndex(const std::string& sink) const
    {
        const auto* entry = Sink(sink);
        return entry != nullptr ? static_cast<long>((*entry)["index"].GetUint()) : -1;
    }

    // The volume of each channel of a sink in percent, and its mute switch.
    std::vector<int> Volumes(const std::string& sink) const
    {
        std::vector<int> percents;
        if (const auto* entry = Sink(sink)) {
            for (const auto& channel : (*entry)["volume"].GetObject()) {
                percents.push_back(static_cast<int>(std::lround(channel.value["value"].GetDouble() * 100.0 / 65536.0)));
            }
        }
        return percents;
    }
    bool Muted(const std::string& sink) const
    {
        const auto* entry = Sink(sink);
        return entry != nullptr && (*entry)["mute"].GetBool();
    }

    // The RMS level in dBFS of what a source carries (its first channel) over `seconds`.
    // The level of `seconds` of what the source records, counted in samples: on a loaded machine
    // parecord can take longer than that to start, so a window of wall-clock time may hold nothing.
    double LevelDb(const std::string& source, double seconds) const
    {
        const std::string file = scratch / "recording.raw";
        std::filesystem::remove(file);
        const pid_t recorder = ChildProcess::spawn({"env", "PULSE_SERVER=" + server.Address(), "parecord",
                                                    "--device=" + source, "--raw", "--format=float32le",
                                                    "--rate=48000", "--channels=1", "--latency-msec=20", file},
                                                   -1, -1);
        const auto wanted = static_cast<std::uintmax_t>(seconds * 48000.0) * sizeof(float);
        Within(std::chrono::seconds(30), [&] {
            std::error_code error;
            const auto size = std::filesystem::file_size(file, error);
            return !error && size >= wanted;
        });
        if (recorder > 0) {
            ::kill(recorder, SIGINT);
            ::waitpid(recorder, nullptr, 0);
        }
        const std::string bytes = ScratchFolder::read(file).substr(0, wanted);
        std::vector<float> samples(bytes.size() / sizeof(float));
        std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
        return 20.0 * std::log10(std::max(CaptureRecorder::Rms(samples), 1e-9));
    }

    // Polls `holds` until it is true or the time passes.
    static bool Within(std::chrono::milliseconds limit, const std::function<bool()>& holds)
    {
        return corvane::test::Eventually(holds, limit);
    }

private:
    rapidjson::Document Json(const std::vector<std::string>& arguments) const
    {
        std::vector<std::string> command = {"--format=json"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        rapidjson::Document document;
        document.Parse(server.Pactl(command).output.c_str());
        return document;
    }

    // A number of the application's stream ("index", "sink"); -1 without such a stream.
    long StreamField(const std::string& application, const char* field) const
    {
        rapidjson::Document inputs = Json({"list", "sink-inputs"});
        if (!inputs.IsArray()) {
            return -1;
        }
        for (const auto& input : inputs.GetArray()) {
            const auto& properties = input["properties"];
            if (properties.HasMember("application.name") &&
                std::string(properties["application.name"].GetString()) == application) {
                return static_cast<long>(input[field].GetUint());
            }
        }
        return -1;
    }

    std::string SinkName(unsigned index) const
    {
        sinks = Json({"list", "sinks"});
        for (const auto& sink : sinks.GetArray()) {
            if (sink["index"].GetUint() == index) {
                return sink["name"].GetString();
            }
        }
        return {};
    }

    const rapidjson::Value* Sink(const std::string& name) const
    {
        sinks = Json({"list", "sinks"});
        if (!sinks.IsArray()) {
            return nullptr;
        }
        for (const auto& sink : sinks.GetArray()) {
            if (sink["name"].GetString() == name) {
                return &sink;
            }
        }
        return nullptr;
    }

    const PulseServer& server;
    ScratchFolder scratch;
    mutable rapidjson::Document sinks;
};

}  // namespace corvane::test
