#pragma once

#include "support/json/JSONNode.h"

#include <cstddef>

namespace qirstream {

// The texts a bridge writes into its resources are short: an id is a 36-character UUID, a version 1
// id reads like "/lights/12", a bridge id is 16 characters, an archetype, a model id or a status a
// few dozen characters at most. A lamp's texts are copied into every zone, scene and area that
// names it, so a resource that carries longer ones, which comes from no bridge, is bounded as it is
// read (names have a bound of their own, ResourceNameLimit).
//
// An id over its bound is never cut: two cut ids could be the same and name another resource. The
// resource whose own id is too long is left out, and so is the list entry that names a resource by
// one (an id outside a list, such as a scene's zone, leaves the resource out). Any other text is cut
// to its bound, never inside a character.
class ResourceTextLimit {
public:
    static constexpr std::size_t MaxIdBytes = 64;
    static constexpr std::size_t MaxTextCharacters = 64;

    struct Outcome {
        // False when the resource names itself, or a resource outside a list, by an id over its bound.
        bool kept = true;
        std::size_t entriesLeftOut = 0;
        std::size_t textsCut = 0;
    };

    // Bounds the texts of a resource in place, names aside.
    static Outcome Apply(support::JSONNode& resource);
};

} // namespace qirstream
