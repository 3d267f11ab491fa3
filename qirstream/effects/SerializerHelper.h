#pragma once

#include "support/json/JSONNode.h"

#include <string>

namespace qirstream {

class SerializerHelper {
public:
    // True when the node has a child whose name equals the given one exactly.
    // Scalars have no children.
    static bool IsAttributeSet(const support::JSONNode* node, const std::string& name);
};

} // namespace qirstream
