#pragma once

#include "support/json/JSONNode.h"

#include <cstddef>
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
// "name[]{...}" a list of such entries (up to MaxListEntries), "name[1]{...}" only the first entry
// of a list.
class ResourceShape {
public:
    // Entries kept of a list whose every entry is read: well above the lights a bridge holds (the
    // lists name lights, services or points), so that a list no bridge sends cannot make the model
    // hold thousands of entries.
    static constexpr std::size_t MaxListEntries = 128;

    // What was cut from one resource that no bridge would send.
    struct Cut {
        std::size_t listEntries = 0;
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
