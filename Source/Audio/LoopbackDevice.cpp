#include "Source/Audio/LoopbackDevice.h"

#include "Source/Audio/AudioLog.h"

#include <unistd.h>
#include <algorithm>

namespace Audio {
namespace {

bool Playing(const PulseSinkInput& input, std::uint32_t sinkIndex) {
    return input.sink == sinkIndex && input.processId != static_cast<int>(getpid());
}

std::vector<PulseSinkInput> InCreationOrder(std::vector<PulseSinkInput> inputs) {
    std::sort(inputs.begin(), inputs.end(),
              [](const PulseSinkInput& a, const PulseSinkInput& b) { return a.index < b.index; });
    return inputs;
}

}  // namespace

std::optional<PulseSinkInfo> LoopbackDevice::Find(PulseConnection& connection) {
    auto sinks = connection.Sinks();
    if (!sinks) {
        return std::nullopt;
    }
    std::sort(sinks->begin(), sinks->end(),
              [](const PulseSinkInfo& a, const PulseSinkInfo& b) { return a.index < b.index; });
    for (auto& sink : *sinks) {
        if (sink.description == kDescription) {
            return sink;
        }
    }
    return std::nullopt;
}

std::vector<std::string> LoopbackDevice::LoadArguments() {
    // Float samples, as the device carries them to capture and pass-through without a loss of precision.
    const std::string name = std::string("sink_name=") + kSinkName + " format=float32le";
    const std::string version = std::string(kVersionProperty) + "=" + std::to_string(kDriverVersion);
    // Without norewinds a null sink's monitor delivers nothing while idle and per-stream monitors lag.
    return {
        name + " sink_properties=\"device.description='" + kDescription + "' " + version + "\" norewinds=1",
        name + " sink_properties='device.description=\"" + kDescription + "\" " + version + "' norewinds=1",
        name + " sink_properties=\"device.description='" + kDescription + "' " + version + "\"",
    };
}

bool LoopbackDevice::Load(PulseConnection& connection) {
    if (Find(connection)) {
        return true;
    }
    for (const auto& arguments : LoadArguments()) {
        const auto module = connection.LoadModule("module-null-sink", arguments);
        if (!module) {
            Log("Failed to load the audio driver with %s\n", arguments.c_str());
            continue;
        }
        const auto sinks = connection.Sinks();
        const bool made = sinks && std::any_of(sinks->begin(), sinks->end(), [&](const PulseSinkInfo& sink) {
                              return sink.ownerModule == *module && sink.description == kDescription &&
                                     sink.driverVersion == std::to_string(kDriverVersion);
                          });
        if (made) {
            Log("Audio driver loaded as module %u\n", *module);
            return true;
        }
        Log("Audio driver's properties were not taken as given, trying another form\n");
        connection.UnloadModule(*module);
    }
    return false;
}

std::vector<int> LoopbackDevice::Clients(const std::vector<PulseSinkInput>& inputs, std::uint32_t sinkIndex) {
    std::vector<int> clients;
    for (const auto& input : InCreationOrder(inputs)) {
        if (Playing(input, sinkIndex) && input.processId > 0 && !input.applicationName.empty()) {
            clients.push_back(input.processId);
        }
    }
    return clients;
}

std::vector<std::uint32_t> LoopbackDevice::ConnectionsOf(const std::vector<PulseSinkInput>& inputs,
                                                         std::uint32_t sinkIndex, const std::string& applicationId) {
    std::vector<std::uint32_t> connections;
    if (applicationId.empty()) {
        return connections;
    }
    for (const auto& input : InCreationOrder(inputs)) {
        if (Playing(input, sinkIndex) && input.applicationId == applicationId && input.client != PA_INVALID_INDEX &&
            std::find(connections.begin(), connections.end(), input.client) == connections.end()) {
            connections.push_back(input.client);
        }
    }
    return connections;
}

std::vector<std::uint32_t> LoopbackDevice::StreamsOf(const std::vector<PulseSinkInput>& inputs, std::uint32_t sinkIndex,
                                                     const std::vector<std::uint32_t>& connections) {
    std::vector<std::uint32_t> streams;
    for (const auto& input : InCreationOrder(inputs)) {
        if (Playing(input, sinkIndex) &&
            std::find(connections.begin(), connections.end(), input.client) != connections.end()) {
            streams.push_back(input.index);
        }
    }
    return streams;
}

}  // namespace Audio
