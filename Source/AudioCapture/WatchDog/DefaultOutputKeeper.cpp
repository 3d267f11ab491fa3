#include "Source/AudioCapture/WatchDog/DefaultOutputKeeper.h"

#include "Source/Audio/AudioLog.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <fstream>
#include <sstream>

namespace AudioCapture {

using Audio::Log;

DefaultOutputKeeper::DefaultOutputKeeper(std::string stateFile) : mStateFile(std::move(stateFile)) {}

bool DefaultOutputKeeper::Connected() {
    if (mConnection && mConnection->IsReady()) {
        return true;
    }
    mConnection = std::make_unique<Audio::PulseConnection>("Corvane watchdog", "WatchDogPulse");
    if (!mConnection->Connect()) {
        Log("The sound server cannot be reached.\n");
        mConnection.reset();
        return false;
    }
    return true;
}

bool DefaultOutputKeeper::Force(std::uint32_t output, std::uint32_t loopback, const Program& program) {
    if (!Connected()) {
        return false;
    }
    const auto sinks = mConnection->Sinks();
    const auto inputs = mConnection->SinkInputs();
    if (!sinks || !inputs) {
        Log("The sinks cannot be listed.\n");
        return false;
    }
    const auto byIndex = [&](std::uint32_t index) {
        return std::find_if(sinks->begin(), sinks->end(), [index](const auto& sink) { return sink.index == index; });
    };
    const auto loopbackSink = byIndex(loopback);
    const auto outputSink = byIndex(output);
    if (loopbackSink == sinks->end() || outputSink == sinks->end() || output == loopback) {
        Log("Unknown devices %u and %u: the default output is left alone.\n", output, loopback);
        return false;
    }
    State state{outputSink->name, loopbackSink->name, program};
    Save(state);
    if (!mConnection->SetDefaultSink(state.loopback)) {
        Log("Failed to make %s the default output.\n", state.loopback.c_str());
    }
    // Streams routed to the output by hand do not follow the default.
    for (const auto& input : *inputs) {
        if (input.sink == output && input.processId != program.pid &&
            !mConnection->MoveSinkInput(input.index, state.loopback)) {
            Log("Failed to move stream %u to %s.\n", input.index, state.loopback.c_str());
        }
    }
    Log("Default output %s, remembered %s.\n", state.loopback.c_str(), state.remembered.c_str());
    return true;
}

void DefaultOutputKeeper::Restore() {
    const auto state = Load();
    if (!state || !Connected()) {
        return;
    }
    const auto server = mConnection->ServerInfo();
    const auto sinks = mConnection->Sinks();
    const auto inputs = mConnection->SinkInputs();
    if (!server || !sinks || !inputs) {
        Log("The sound server's state cannot be read: the output is not given back.\n");
        return;
    }
    const auto present = [&](const std::string& name) {
        return !name.empty() &&
               std::any_of(sinks->begin(), sinks->end(), [&](const auto& sink) { return sink.name == name; });
    };
    // A default the user picked meanwhile stays; otherwise the remembered output, or the first other one
    // when it was removed.
    std::string target = server->defaultSink;
    if (!present(target) || target == state->loopback) {
        target = state->remembered;
        if (!present(target)) {
            const auto other = std::find_if(sinks->begin(), sinks->end(),
                                            [&](const auto& sink) { return sink.name != state->loopback; });
            target = other != sinks->end() ? other->name : std::string();
        }
        if (target.empty() || !mConnection->SetDefaultSink(target)) {
            Log("Failed to make %s the default output again.\n", target.c_str());
        }
    }
    const auto loopback =
        std::find_if(sinks->begin(), sinks->end(), [&](const auto& sink) { return sink.name == state->loopback; });
    for (const auto& input : *inputs) {
        if (loopback != sinks->end() && input.sink == loopback->index && !target.empty() &&
            !mConnection->MoveSinkInput(input.index, target)) {
            Log("Failed to move stream %u to %s.\n", input.index, target.c_str());
        }
    }
    Log("Default output %s again.\n", target.c_str());
    Forget();
}

std::optional<DefaultOutputKeeper::State> DefaultOutputKeeper::Load() const {
    std::ifstream file(mStateFile);
    State state;
    std::string line;
    while (std::getline(file, line)) {
        const auto equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "remembered") {
            state.remembered = value;
        } else if (key == "loopback") {
            state.loopback = value;
        } else if (key == "program") {
            state.program.busName = value;
        } else if (key == "pid") {
            state.program.pid = std::atoi(value.c_str());
        } else if (key == "started") {
            state.program.startTime = std::strtoull(value.c_str(), nullptr, 10);
        }
    }
    if (state.remembered.empty() || state.loopback.empty()) {
        return std::nullopt;
    }
    return state;
}

bool DefaultOutputKeeper::Save(const State& state) const {
    std::ostringstream text;
    text << "remembered=" << state.remembered << "\nloopback=" << state.loopback
         << "\nprogram=" << state.program.busName << "\npid=" << state.program.pid
         << "\nstarted=" << state.program.startTime << "\n";
    QSaveFile file(QString::fromStdString(mStateFile));
    const QByteArray bytes = QByteArray::fromStdString(text.str());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        Log("Failed to write %s.\n", mStateFile.c_str());
        return false;
    }
    return true;
}

void DefaultOutputKeeper::Forget() const {
    QFile::remove(QString::fromStdString(mStateFile));
}

unsigned long long DefaultOutputKeeper::ProcessStartTime(int pid) {
    if (pid <= 0) {
        return 0;
    }
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    std::getline(file, text);
    // The name in parentheses may hold spaces: the fields are counted after its closing one.
    const auto closing = text.rfind(')');
    if (closing == std::string::npos) {
        return 0;
    }
    std::istringstream fields(text.substr(closing + 2));
    std::string field;
    // Field 22 (start time) is the 20th after the name.
    for (int i = 0; i < 20 && fields >> field; ++i) {
    }
    return std::strtoull(field.c_str(), nullptr, 10);
}

}  // namespace AudioCapture
