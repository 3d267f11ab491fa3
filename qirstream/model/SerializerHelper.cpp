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

int64_t SerializerHelper::GetInt64(const support::JSONNode* node, const std::string& name, int64_t defaultValue)
{
    const support::JSONNode* member = node ? node->find(name) : nullptr;
    return member ? static_cast<int64_t>(member->as_int()) : defaultValue;
}

} // namespace qirstream
