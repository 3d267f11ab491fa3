#pragma once

#include <cstddef>
#include <string>

namespace corvane::test {

// The event-stream messages of a device that fills every resource type of the model to a count,
// each resource just under `resourceBytes` as written: thousands of tiny members inside its
// "metadata", a member the program reads. Devices "d<n>" list lamp "l<n>", connectivity "c<n>"
// and entertainment service "e<n>"; zones "z<n>", areas "a<n>" and scenes "s<n>" (of the zone
// `sceneZone`) follow, the first eight of each naming lamp n. Numbers start at 1. Each message
// (a JSON array, as the bridge's "data: " line carries it) holds one type and at most
// `messageBytes`; the messages are made one at a time, so the fill is never held whole.
class BoundsFillMessages {
public:
    struct Counts {
        std::size_t devices = 0;
        std::size_t connectivities = 0;
        std::size_t entertainments = 0;
        std::size_t lights = 0;
        std::size_t zones = 0;
        std::size_t areas = 0;
        std::size_t scenes = 0;
    };

    BoundsFillMessages(const Counts& counts, std::string sceneZone, std::size_t resourceBytes,
                       std::size_t messageBytes = 3 * 1024 * 1024);

    // The next message; empty once every type is filled.
    std::string Next();

private:
    Counts counts;
    std::string sceneZone;
    std::size_t resourceBytes;
    std::size_t messageBytes;
    std::size_t type = 0;
    std::size_t number = 1;
    std::string padding;
};

}  // namespace corvane::test
