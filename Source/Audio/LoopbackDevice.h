#pragma once

#include "Source/Audio/PulseConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Audio {

// The loopback device "Corvane Audio" on the sound server: a null sink that the program loads as the
// user. Applications play into it; its monitor carries their mix, and the monitor streams of one
// application's playback streams carry that application alone.
class LoopbackDevice {
public:
    static constexpr const char* kSinkName = "corvane_audio";
    static constexpr const char* kDescription = "Corvane Audio";
    static constexpr const char* kVersionProperty = "corvane.driver.version";
    static constexpr std::int32_t kDriverVersion = 1;

    // The first sink (in index order) whose description is exactly "Corvane Audio".
    static std::optional<PulseSinkInfo> Find(PulseConnection& connection);

    // Loads the null sink unless the device exists already; true when it exists afterwards. The
    // description's quoting is read differently by PulseAudio and PipeWire's pulse server, so a load
    // whose description did not come out exactly is undone and the next form tried.
    static bool Load(PulseConnection& connection);

    // The process ids of the applications playing into the device, in the order their streams were
    // made; streams without an application and those of this process are left out.
    static std::vector<int> Clients(const std::vector<PulseSinkInput>& inputs, std::uint32_t sinkIndex);

    // The server connections of the application with this id that play into the device (none for an
    // empty id), leaving out this process.
    static std::vector<std::uint32_t> ConnectionsOf(const std::vector<PulseSinkInput>& inputs, std::uint32_t sinkIndex,
                                                    const std::string& applicationId);
    // The playback streams into the device made over these connections, in the order they were made.
    static std::vector<std::uint32_t> StreamsOf(const std::vector<PulseSinkInput>& inputs, std::uint32_t sinkIndex,
                                                const std::vector<std::uint32_t>& connections);

    // The arguments of module-null-sink that make the device, in the order they are tried.
    static std::vector<std::string> LoadArguments();
};

}  // namespace Audio
