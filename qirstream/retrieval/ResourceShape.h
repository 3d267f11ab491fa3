#pragma once

#include "support/json/JSONNode.h"

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace qirstream {

// What the handlers read of a resource type: the members they look at, what they read of each,
// and for a list what they read of each entry. A resource is cut down to its shape as it is read,
// so that what the stores and the model keep of it is bounded by what is read of it, not by how
// it was written: a bridge's resources carry many members nobody here reads, and a device can
// nest thousands of tiny ones inside a member that is read.
//
// A shape is written as text: "name" reads a value, "name{...}" the listed members of an object,
// "name[]{...}" a list of such entries (up to MaxListEntries), "name[N]{...}" the first N entries
// of a list.
class ResourceShape {
public:
    // Entries kept of a list whose every entry is read, unless the list has a bound of its own: well
    // above what such a list of a bridge holds, so that a list no bridge sends cannot make the model
    // hold thousands of entries.
    static constexpr std::size_t MaxListEntries = 128;
    // Lists of which each entry becomes a part of the model many times over (a lamp is a light of
    // its own in every zone, scene and area that names it, with its gradient's colours) keep what
    // bridges hold with room to spare: a device lists about ten services and a zone its grouped
    // light; a gradient lamp shows up to five points; a zone groups lamps of the bridge's some 50;
    // an area holds at most 20 lamps and channels.
    static constexpr std::size_t MaxServices = 32;
    static constexpr std::size_t MaxGradientPoints = 8;
    static constexpr std::size_t MaxZoneLamps = 64;
    static constexpr std::size_t MaxAreaEntries = 32;

    // What was cut from one resource that no bridge would send: the entries left out of lists, by
    // the entries the list keeps.
    struct Cut {
        std::map<std::size_t, std::size_t> listEntries;
    };

    // The shape of what is read of a resource of the type; nullptr for a type nothing reads.
    static const ResourceShape* Read(std::string_view type);
    // The shape of what is read back from the type's store once the resource's handler is done
    // with it: a part of Read's.
    static const ResourceShape* Stored(std::string_view type);

    explicit ResourceShape(std::string_view text);

    // True when the resource reads a member of this name at its top.
    bool Reads(std::string_view member) const;
    // Cuts the node down to the shape in place.
    void Trim(support::JSONNode& node, Cut& cut) const;
    // A copy of the node cut down to the shape.
    support::JSONNode Copy(const support::JSONNode& node) const;

private:
    struct Member;

    ResourceShape() = default;
    // Reads members up to the closing brace (or the end of the text).
    void ParseMembers(std::string_view text, std::size_t& at);
    // Reads the entries of a list, from after its opening bracket to after its closing one.
    static std::size_t ParseEntries(std::string_view text, std::size_t& at);
    const Member* Find(std::string_view name) const;
    void TrimList(support::JSONNode& list, std::size_t maxEntries, Cut& cut) const;

    std::vector<Member> Members;
};

struct ResourceShape::Member {
    std::string name;
    // 0 for a value or an object; otherwise the entries of the list that are read.
    std::size_t maxEntries = 0;
    // Of the value, or of each entry of a list; a leaf when it has no members.
    ResourceShape shape;
};

} // namespace qirstream
