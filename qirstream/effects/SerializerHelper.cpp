#include "qirstream/effects/SerializerHelper.h"

namespace qirstream {

bool SerializerHelper::IsAttributeSet(const support::JSONNode* node, const std::string& name)
{
    if (!node || !node->is_container()) {
        return false;
    }
    for (const support::JSONNode& child : *node) {
        if (child.name() == name) {
            return true;
        }
    }
    return false;
}

} // namespace qirstream
