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

#include <map>
#include <mutex>

namespace qirstream {

namespace {

using BuiltInMaker = std::shared_ptr<Serializable> (*)(const std::shared_ptr<BridgeSettings>&);

template <class T>
std::shared_ptr<Serializable> make_default(const std::shared_ptr<BridgeSettings>&)
{
    return std::make_shared<T>();
}

std::shared_ptr<Serializable> make_bridge(const std::shared_ptr<BridgeSettings>& settings)
{
    return std::make_shared<Bridge>(settings);
}

struct Row {
    const char* typeName;
    BuiltInMaker make;
};

// One row per model class that can be read back by type name: its type name
// (the text its GetTypeName returns) and make_default<Class>, or a maker of its
// own when its constructor needs arguments.
const Row kRows[] = {
    {"qirstream.Light", make_default<Light>},
    {"qirstream.Color", make_default<Color>},
    {"qirstream.Location", make_default<Location>},
    {"qirstream.Bridge", make_bridge},
    {"qirstream.Group", make_default<Group>},
    {"qirstream.Area", make_default<Area>},
    {"qirstream.CuboidArea", make_default<CuboidArea>},
    {"qirstream.Scene", make_default<Scene>},
    {"qirstream.Zone", make_default<Zone>},
};

struct RegisteredRows {
    std::mutex mutex;
    std::map<std::string, ObjectBuilder::Maker> makers;
};

RegisteredRows& registered_rows()
{
    static RegisteredRows rows;
    return rows;
}

ObjectBuilder::Maker find_registered(const std::string& typeName)
{
    RegisteredRows& rows = registered_rows();
    std::lock_guard<std::mutex> lock(rows.mutex);
    auto found = rows.makers.find(typeName);
    return found != rows.makers.end() ? found->second : ObjectBuilder::Maker();
}

} // namespace

ObjectBuilder::ObjectBuilder(std::shared_ptr<BridgeSettings> bridgeSettings)
    : bridgeSettings_(std::move(bridgeSettings))
{
}

void ObjectBuilder::RegisterRow(const std::string& typeName, Maker make)
{
    RegisteredRows& rows = registered_rows();
    std::lock_guard<std::mutex> lock(rows.mutex);
    rows.makers[typeName] = std::move(make);
}

std::shared_ptr<Serializable> ObjectBuilder::Build(std::string typeName)
{
    for (const Row& row : kRows) {
        if (typeName == row.typeName) {
            return row.make(bridgeSettings_);
        }
    }
    Maker registered = find_registered(typeName);
    return registered ? registered(bridgeSettings_) : nullptr;
}

} // namespace qirstream
