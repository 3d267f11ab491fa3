#include "qirstream/model/ObjectBuilder.h"

#include "qirstream/model/Area.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Color.h"
#include "qirstream/model/CuboidArea.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/Location.h"
#include "qirstream/model/Scene.h"
#include "qirstream/model/Zone.h"

#include <functional>

namespace qirstream {

namespace {

using Maker = std::function<std::shared_ptr<Serializable>(const std::shared_ptr<BridgeSettings>&)>;

template <class T>
std::shared_ptr<Serializable> make_default(const std::shared_ptr<BridgeSettings>&)
{
    return std::make_shared<T>();
}

struct Row {
    const char* typeName;
    Maker make;
};

// Names are matched exactly: no trimming, no case folding, no short forms.
const std::vector<Row>& rows()
{
    static const std::vector<Row> table = {
        {"qirstream.Light", make_default<Light>},
        {"qirstream.Color", make_default<Color>},
        {"qirstream.Location", make_default<Location>},
        {"qirstream.Bridge",
            [](const std::shared_ptr<BridgeSettings>& settings) { return std::make_shared<Bridge>(settings); }},
        {"qirstream.Group", make_default<Group>},
        {"qirstream.Area", make_default<Area>},
        {"qirstream.CuboidArea", make_default<CuboidArea>},
        {"qirstream.Scene", make_default<Scene>},
        {"qirstream.Zone", make_default<Zone>},
    };
    return table;
}

} // namespace

ObjectBuilder::ObjectBuilder(std::shared_ptr<BridgeSettings> bridgeSettings)
    : bridgeSettings_(std::move(bridgeSettings))
{
}

std::shared_ptr<Serializable> ObjectBuilder::Build(std::string typeName)
{
    for (const Row& row : rows()) {
        if (typeName == row.typeName) {
            return row.make(bridgeSettings_);
        }
    }
    return {};
}

} // namespace qirstream
