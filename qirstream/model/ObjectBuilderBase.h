#pragma once

#include "qirstream/model/Serializable.h"

#include <memory>
#include <string>

namespace qirstream {

// Makes an empty serialisable object from its type name.
class ObjectBuilderBase {
public:
    virtual ~ObjectBuilderBase() = default;
    // A new object of the named class, or an empty pointer for an unknown name.
    virtual std::shared_ptr<Serializable> Build(std::string typeName) = 0;

    // Build with the text of the node's "type" member; an empty pointer when
    // the node has none.
    std::shared_ptr<Serializable> BuildFromNode(const JSONNode* node);
};

} // namespace qirstream
