#pragma once

#include "support/json/JSONNode.h"

#include <chrono>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

namespace qirstream {

// How much of what a bridge announces the model keeps. A bridge holds some 50 lights, 150 devices,
// a few dozen zones, a handful of entertainment configurations and a few hundred scenes; a device
// that announces more comes from no bridge. Each type is kept up to a count well above that, each
// resource up to a size as written, and of a resource only what the handlers read of it
// (ResourceShape): the rest is left out, with a log line, so that messages within the stream's size
// limit cannot make the model grow without end.
class ResourceLimits {
public:
    static constexpr std::size_t MaxDevices = 1024;
    static constexpr std::size_t MaxZigbeeConnectivities = 1024;
    static constexpr std::size_t MaxEntertainments = 1024;
    static constexpr std::size_t MaxLights = 512;
    static constexpr std::size_t MaxZones = 512;
    static constexpr std::size_t MaxEntertainmentConfigurations = 256;
    static constexpr std::size_t MaxScenes = 2048;
    // Each lamp of a scene is a light of its own in the model. A bridge's few hundred scenes act on
    // a few dozen lamps each at most; scenes at their bound with every list full would hold 2048
    // times 128 lamps, some 260 MB.
    static constexpr std::size_t MaxSceneLamps = 32768;
    // A member no handler reads that is larger than this (as written) is counted for the log when
    // it is dropped; smaller ones are dropped without a word (a bridge sends many).
    static constexpr std::size_t MaxUnknownMemberBytes = 1024;
    // A resource larger than this (as written, after its large unknown members are dropped) is left out.
    static constexpr std::size_t MaxResourceBytes = 64 * 1024;
    // A device that floods gets one line per type and kind of bound in this time, with the count.
    static constexpr std::chrono::seconds ReportInterval{60};

    // Cuts a resource of `type` down to what its handlers read of it, its texts to their bounds
    // (ResourceTextLimit); false when it is too large to keep or names itself by too long an id.
    // What no bridge would send is counted for the log.
    bool Trim(support::JSONNode& resource, const std::string& type);
    // Bounds the texts of a resource of `type` that has no shape (ResourceTextLimit), as Trim does; a
    // resource kept in an object under its id, as version 1 answers keep them, is left out for too
    // long an id too. False when it is to be left out.
    bool BoundTexts(support::JSONNode& resource, const std::string& type);

    // True when one more resource of `type` fits beside the `held` ones; otherwise it is counted
    // as left out.
    bool Admit(const std::string& type, std::size_t held, std::size_t limit);
    // True when one more entry, which names a resource by `id`, fits in a list of `type` beside the
    // `held` ones and its id fits its bound; otherwise it is counted as left out.
    bool AdmitEntry(const std::string& type, std::string_view id, std::size_t held, std::size_t limit);
    // True when a resource of `type` with `lamps` fits beside the `held` lamps of the others of its
    // type; otherwise it is counted as left out.
    bool AdmitLamps(const std::string& type, std::size_t held, std::size_t lamps, std::size_t limit);
    // A log line for each type and bound that left something out since its last line, unless
    // that line was written less than ReportInterval ago: those counts wait for a later call.
    void ReportLeftOut(std::chrono::steady_clock::time_point now = std::chrono::steady_clock::now());

private:
    enum class Bound { Count, Lamps, Size, UnknownMember, ListEntries, LongId, LongIdEntry, LongText };
    struct Tally {
        std::size_t count = 0;
        std::optional<std::chrono::steady_clock::time_point> lastLine;
    };

    void Count(Bound bound, const std::string& type, std::size_t count, std::size_t limit);
    static void WriteLine(Bound bound, const std::string& type, std::size_t limit, const Tally& tally,
                          std::chrono::steady_clock::time_point now);

    // By bound, type and limit: the lists of a type keep different numbers of entries.
    std::map<std::tuple<Bound, std::string, std::size_t>, Tally> Tallies;
};

} // namespace qirstream
