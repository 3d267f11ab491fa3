#pragma once

#include "support/json/JSONNode.h"

#include <cstddef>
#include <map>
#include <string>

namespace qirstream {

// How much of what a bridge announces the model keeps. A bridge holds some 50 lights, 150 devices,
// a few dozen zones, a handful of entertainment configurations and a few hundred scenes; a device
// that announces more comes from no bridge. Each type is kept up to a count well above that, and
// each resource up to a size, as it is read: the rest is left out, with a log line, so that
// messages within the stream's size limit cannot make the model grow without end.
class ResourceLimits {
public:
    static constexpr std::size_t MaxDevices = 1024;
    static constexpr std::size_t MaxZigbeeConnectivities = 1024;
    static constexpr std::size_t MaxEntertainments = 1024;
    static constexpr std::size_t MaxLights = 512;
    static constexpr std::size_t MaxZones = 512;
    static constexpr std::size_t MaxEntertainmentConfigurations = 256;
    static constexpr std::size_t MaxScenes = 2048;
    // A member no handler reads is kept up to this size (as written); a larger one is dropped.
    static constexpr std::size_t MaxUnknownMemberBytes = 1024;
    // A resource larger than this (as written, after its unknown members are dropped) is left out.
    static constexpr std::size_t MaxResourceBytes = 64 * 1024;

    // Drops the resource's large unknown members; false when it is too large to keep. Both are
    // counted for the log.
    bool Trim(support::JSONNode& resource);

    // True when one more resource of `type` fits beside the `held` ones; otherwise it is counted
    // as left out.
    bool Admit(const std::string& type, std::size_t held, std::size_t limit);
    // One log line per type for what was left out since the last call.
    void ReportLeftOut();

private:
    // Per type: what was left out and the bound that left it out.
    std::map<std::string, std::pair<std::size_t, std::size_t>> LeftOut;
    std::map<std::string, std::size_t> TooLarge;
    std::map<std::string, std::size_t> MembersDropped;
};

} // namespace qirstream
