#include "qirstream/model/ObjectBuilderBase.h"

namespace qirstream {

std::shared_ptr<Serializable> ObjectBuilderBase::BuildFromNode(const JSONNode* node)
{
    const JSONNode* type = node ? node->find(Serializable::TypeKey) : nullptr;
    if (!type) {
        return {};
    }
    return Build(type->as_string());
}

} // namespace qirstream
