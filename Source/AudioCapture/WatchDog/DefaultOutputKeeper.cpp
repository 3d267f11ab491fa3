#include "Source/AudioCapture/WatchDog/DefaultOutputKeeper.h"

#include "Source/Audio/AudioLog.h"
#include "Source/Audio/LoopbackDevice.h"

#include <QByteArray>
#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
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

bool DefaultOutputKeeper::Force(std::uint32_t output, std::uint32_t loopback, const Program& program,
                                bool rememberOutput) {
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
    if (loopbackSink == sinks->end() || outputSink == sinks->end() || output == loopback ||
        outputSink->description == Audio::LoopbackDevice::kDescription) {
        Log("Unknown devices %u and %u: the default output is left alone.\n", output, loopback);
        return false;
    }
    if (!mState || rememberOutput) {
        const auto programs = mState ? mState->programs : std::vector<Program>{};
        mState = State{outputSink->name, loopbackSink->name, programs};
    }
    auto& programs = mState->programs;
    programs.erase(std::remove_if(programs.begin(), programs.end(),
                                  [&](const Program& held) { return held.busName == program.busName; }),
                   programs.end());
    programs.push_back(program);
    Save();
    if (!mConnection->SetDefaultSink(mState->loopback)) {
        Log("Failed to make %s the default output.\n", mState->loopback.c_str());
    }
    // Streams routed to the output by hand do not follow the default. The programs' own streams (their
    // pass-through) stay where they play.
    const auto ofAProgram = [&](int pid) {
        return std::any_of(programs.begin(), programs.end(), [pid](const Program& held) { return held.pid == pid; });
    };
    for (const auto& input : *inputs) {
        if (input.sink == output && !ofAProgram(input.processId) &&
            !mConnection->MoveSinkInput(input.index, mState->loopback)) {
            Log("Failed to move stream %u to %s.\n", input.index, mState->loopback.c_str());
        }
    }
    Log("Default output %s, remembered %s.\n", mState->loopback.c_str(), mState->remembered.c_str());
    return true;
}

void DefaultOutputKeeper::Release(const std::string& busName) {
    if (!mState) {
        return;
    }
    auto& programs = mState->programs;
    programs.erase(
        std::remove_if(programs.begin(), programs.end(), [&](const Program& held) { return held.busName == busName; }),
        programs.end());
    Save();
}

void DefaultOutputKeeper::Adopt(const State& state) {
    mState = state;
}

std::optional<DefaultOutputKeeper::State> DefaultOutputKeeper::StateToGiveBack() const {
    if (mState) {
        return mState;
    }
    if (auto saved = Load()) {
        return saved;
    }
    if (StateFileLeft()) {
        // Unreadable: which output was the user's is not known, but the loopback device's streams are.
        Log("%s cannot be read: the output is given back all the same.\n", mStateFile.c_str());
        return State{{}, Audio::LoopbackDevice::kSinkName, {}};
    }
    return std::nullopt;
}

std::string DefaultOutputKeeper::OutputToGiveBack(const State& state, const Audio::PulseServerInfo& server,
                                                  const std::vector<Audio::PulseSinkInfo>& sinks) const {
    // A real output: present, and neither the loopback device named in the state nor any other one.
    const auto real = [&](const std::string& name) {
        return !name.empty() && name != state.loopback &&
               std::any_of(sinks.begin(), sinks.end(), [&](const auto& sink) {
                   return sink.name == name && sink.description != Audio::LoopbackDevice::kDescription;
               });
    };
    // A default the user picked meanwhile stays; otherwise the remembered output, or the first other one.
    if (real(server.defaultSink)) {
        return server.defaultSink;
    }
    if (real(state.remembered)) {
        return state.remembered;
    }
    const auto other = std::find_if(sinks.begin(), sinks.end(), [&](const auto& sink) { return real(sink.name); });
    return other != sinks.end() ? other->name : std::string();
}

void DefaultOutputKeeper::Restore() {
    const auto state = StateToGiveBack();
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
    const std::string target = OutputToGiveBack(*state, *server, *sinks);
    if (target != server->defaultSink && (target.empty() || !mConnection->SetDefaultSink(target))) {
        Log("Failed to make %s the default output again.\n", target.c_str());
    }
    const auto loopback = std::find_if(sinks->begin(), sinks->end(), [&](const auto& sink) {
        return sink.name == state->loopback || sink.description == Audio::LoopbackDevice::kDescription;
    });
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
    // At most a few lines of a sane length: anything else is not a state this watchdog wrote.
    constexpr std::size_t kMaxLines = 64;
    constexpr std::size_t kMaxLine = 4096;
    for (std::size_t count = 0; std::getline(file, line); ++count) {
        const auto equals = line.find('=');
        if (count >= kMaxLines || line.size() > kMaxLine || equals == std::string::npos) {
            return std::nullopt;
        }
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "remembered") {
            state.remembered = value;
        } else if (key == "loopback") {
            state.loopback = value;
        } else if (key == "program") {
            state.programs.push_back(Program{value});
        } else if (key == "pid" && !state.programs.empty()) {
            state.programs.back().pid = std::atoi(value.c_str());
        } else if (key == "started" && !state.programs.empty()) {
            state.programs.back().startTime = std::strtoull(value.c_str(), nullptr, 10);
        }
    }
    if (state.remembered.empty() || state.loopback.empty()) {
        return std::nullopt;
    }
    return state;
}

bool DefaultOutputKeeper::StateFileLeft() const {
    std::error_code error;
    return std::filesystem::is_regular_file(mStateFile, error);
}

void DefaultOutputKeeper::Save() {
    if (!mState) {
        return;
    }
    std::ostringstream text;
    text << "remembered=" << mState->remembered << "\nloopback=" << mState->loopback << "\n";
    for (const Program& program : mState->programs) {
        text << "program=" << program.busName << "\npid=" << program.pid << "\nstarted=" << program.startTime << "\n";
    }
    QSaveFile file(QString::fromStdString(mStateFile));
    const QByteArray bytes = QByteArray::fromStdString(text.str());
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        // The output is still given back from memory; only a restarted watchdog would not know it.
        Log("Failed to write %s: %s. The output is remembered in memory only.\n", mStateFile.c_str(),
            file.errorString().toUtf8().constData());
    }
}

void DefaultOutputKeeper::Forget() {
    mState.reset();
    std::error_code error;
    if (std::filesystem::is_regular_file(mStateFile, error)) {
        std::filesystem::remove(mStateFile, error);
    }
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
