#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace corvane::test {

// The event-stream messages of a device that fills every resource type of the model to a count,
// each resource just under `resourceBytes` as written. Devices "d<n>" list lamp "l<n>",
// connectivity "c<n>" and entertainment service "e<n>" last of `lists.services` services; zones
// "z<n>", areas "a<n>" and scenes "s<n>" (of the zone `sceneZone`) follow, each naming lamps from
// lamp n on (counted round the lamps). Numbers start at 1.
//
// With TinyMembers a zone, an area (its locations, its channel and the channel's members) and a
// scene name one lamp, and the rest of a resource's size is thousands of tiny members inside its
// "metadata", a member the program reads. With ReadLists every list the program reads holds the
// entries `lists` gives (what the model keeps of it), a list inside its entries as many as the size
// leaves room for up to that, and only the rest goes to such members.
//
// With LongTexts every list holds the entries `lists` gives, and every lamp that a zone, an area or
// a scene names is lamp 1: one message of zones holds thousands of holders of that lamp. The size
// of a device goes to its model id, of a lamp to its archetype, of a scene to its version 1 id and
// its image's id, each after a text such a resource holds; the other types are as short as their
// lists leave them.
//
// Each message (a JSON array, as the bridge's "data: " line carries it) holds one type and at most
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
    // Entries of the lists: a device's and a zone's services, a lamp's or a scene action's gradient
    // points, a zone's lamps, a scene's actions, an area's locations, channels and a channel's members,
    // and any other list the program reads.
    struct Lists {
        std::size_t services = 0;
        std::size_t gradientPoints = 0;
        std::size_t zoneLights = 0;
        std::size_t sceneActions = 0;
        std::size_t areaEntries = 0;
        std::size_t other = 0;
    };
    enum class Filler { TinyMembers, ReadLists, LongTexts };

    BoundsFillMessages(const Counts& counts, const Lists& lists, std::string sceneZone, std::size_t resourceBytes,
                       Filler filler, std::size_t messageBytes = 3 * 1024 * 1024);

    // The next message; empty once every type is filled.
    std::string Next();

private:
    // The count of the current type.
    std::size_t Filled() const;
    // Chooses the entries of the lists inside lists for the current type.
    void Fit();
    std::string Text(std::size_t n, const std::string& padding) const;
    // What brings a text of `bare` bytes of the current type just under the resource's size.
    std::string Padding(std::size_t bare) const;

    Counts counts;
    Lists lists;
    std::string sceneZone;
    std::size_t resourceBytes;
    Filler filler;
    std::size_t messageBytes;
    std::size_t type = 0;
    std::size_t number = 1;
    // The type whose inner entries are chosen.
    std::size_t fitted = static_cast<std::size_t>(-1);
    std::size_t innerEntries = 1;
    // The padding of the current type by the size of the text it goes into.
    std::map<std::size_t, std::string> paddings;
};

}  // namespace corvane::test
