#include "qirstream/model/SerializerHelper.h"

namespace qirstream {

namespace {

const support::JSONNode* FindMember(const support::JSONNode* node, const std::string& name)
{
    if (!node || !node->is_object()) {
        return nullptr;
    }
    return node->find(name);
}

} // namespace

bool SerializerHelper::IsAttributeSet(const support::JSONNode* node, const std::string& name)
{
    return FindMember(node, name) != nullptr;
}

support::JSONNode SerializerHelper::GetAttributeValue(const support::JSONNode* node, const std::string& name)
{
    const support::JSONNode* member = FindMember(node, name);
    return member ? *member : support::JSONNode::make_object();
}

int64_t SerializerHelper::GetInt64(const support::JSONNode* node, const std::string& name, int64_t defaultValue)
{
    const support::JSONNode* member = FindMember(node, name);
    return member ? static_cast<int64_t>(member->as_int()) : defaultValue;
}

} // namespace qirstream
