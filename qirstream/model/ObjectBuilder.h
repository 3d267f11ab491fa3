#pragma once

#include "qirstream/model/ObjectBuilderBase.h"

#include <functional>
#include <memory>
#include <string>

namespace qirstream {

class BridgeSettings;

// The builder of the SDK's serialisable classes by type name. Bridges it
// makes share the bridge settings it was made with. The model's own classes
// have built-in rows; the folders above the model (effects) add theirs with
// RegisterRow, so the model never names a class it does not own.
class ObjectBuilder : public ObjectBuilderBase {
public:
    using Maker = std::function<std::shared_ptr<Serializable>(const std::shared_ptr<BridgeSettings>&)>;

    // Adds the row for one type name, or replaces the registered one. Names are
    // matched exactly: no trimming, no case folding, no short forms.
    static void RegisterRow(const std::string& typeName, Maker make);

    explicit ObjectBuilder(std::shared_ptr<BridgeSettings> bridgeSettings);
    ~ObjectBuilder() override = default;

    std::shared_ptr<Serializable> Build(std::string typeName) override;

private:
    std::shared_ptr<BridgeSettings> bridgeSettings_;
};

} // namespace qirstream
