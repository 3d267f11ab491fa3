#pragma once

#include "support/json/JSONNode.h"

#include <cstdint>
#include <string>

namespace qirstream {

class SerializerHelper {
public:
    // True when the node has a member whose name equals the given one exactly. Scalars have no
    // members, and array elements have no names.
    static bool IsAttributeSet(const support::JSONNode* node, const std::string& name);
    // A copy of the first member with that name; an empty object when there is none.
    static support::JSONNode GetAttributeValue(const support::JSONNode* node, const std::string& name);
    // The member as a signed 64-bit integer; the default when it is missing.
    static int64_t GetInt64(const support::JSONNode* node, const std::string& name, int64_t defaultValue);
};

} // namespace qirstream
