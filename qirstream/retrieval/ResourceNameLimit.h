#pragma once

#include "support/json/JSONNode.h"

#include <cstddef>

namespace qirstream {

// A bridge keeps names of at most 32 characters (lights, devices, zones, scenes, entertainment
// configurations). A resource that says otherwise comes from no bridge: its names are cut to that
// length as it is read, before anything keeps it, so that one announcement cannot make the
// program hold on to a text of any size.
class ResourceNameLimit {
public:
    static constexpr std::size_t MaxCharacters = 32;

    // Cuts the resource's "name" and "metadata"."name" texts in place.
    static void Apply(support::JSONNode& resource);
};

} // namespace qirstream
