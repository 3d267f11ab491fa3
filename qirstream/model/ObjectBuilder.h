#pragma once

#include "qirstream/model/ObjectBuilderBase.h"

#include <memory>
#include <string>

namespace qirstream {

class BridgeSettings;

// The builder of the SDK's serialisable classes by type name. Bridges it
// makes share the bridge settings it was made with.
class ObjectBuilder : public ObjectBuilderBase {
public:
    explicit ObjectBuilder(std::shared_ptr<BridgeSettings> bridgeSettings);
    ~ObjectBuilder() override = default;

    std::shared_ptr<Serializable> Build(std::string typeName) override;

private:
    std::shared_ptr<BridgeSettings> bridgeSettings_;
};

} // namespace qirstream
