#include "qirstream/model/Area.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Color.h"
#include "qirstream/model/CuboidArea.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/Location.h"
#include "qirstream/model/ObjectBuilder.h"
#include "qirstream/model/QirStreamData.h"
#include "qirstream/model/Scene.h"
#include "qirstream/model/Zone.h"

#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>
#include <vector>

using namespace qirstream;

namespace {

// Restores the process-wide builder a test replaced.
class ObjectBuilderTest : public ::testing::Test {
protected:
    void TearDown() override { Serializable::SetObjectBuilder(original_); }

private:
    std::shared_ptr<ObjectBuilderBase> original_ = Serializable::GetObjectBuilder();
};

struct KnownType {
    const char* name;
    std::function<bool(const Serializable&)> isExpectedClass;
};

template <class T>
bool is_exactly(const Serializable& object)
{
    return typeid(object) == typeid(T);
}

} // namespace

TEST_F(ObjectBuilderTest, EveryModelTypeNameBuildsItsClassAndRoundTrips)
{
    const KnownType types[] = {
        {"qirstream.Light", is_exactly<Light>},
        {"qirstream.Color", is_exactly<Color>},
        {"qirstream.Location", is_exactly<Location>},
        {"qirstream.Bridge", is_exactly<Bridge>},
        {"qirstream.Group", is_exactly<Group>},
        {"qirstream.Area", is_exactly<Area>},
        {"qirstream.CuboidArea", is_exactly<CuboidArea>},
        {"qirstream.Scene", is_exactly<Scene>},
        {"qirstream.Zone", is_exactly<Zone>},
    };
    ObjectBuilder builder(nullptr);
    for (const KnownType& type : types) {
        SCOPED_TRACE(type.name);
        auto object = builder.Build(type.name);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(type.isExpectedClass(*object));
        EXPECT_EQ(object->GetTypeName(), type.name);
        // What the class writes is read back as the same class.
        JSONNode node = JSONNode::make_object();
        object->Serialize(&node);
        auto again = Serializable::DeserializeObject(&node);
        ASSERT_NE(again, nullptr);
        EXPECT_TRUE(type.isExpectedClass(*again));
        EXPECT_NE(again, object);
    }
}

TEST_F(ObjectBuilderTest, NamesOutsideTheTableBuildNothing)
{
    ObjectBuilder builder(nullptr);
    const char* names[] = {"", "Light", "qirstream.light", "QIRSTREAM.LIGHT", " qirstream.Light", "qirstream.Light ",
        "qirstream.QirStreamData", "qirstream.ManualEffect", "qirstream.ExplosionEffect", "qirstream.CurveData",
        "qirstream.CurveOptions", "qirstream.Point", "qirstream.RandomAnimation"};
    for (const char* name : names) {
        EXPECT_EQ(builder.Build(name), nullptr) << '"' << name << '"';
    }
}

TEST_F(ObjectBuilderTest, EachCallMakesANewObject)
{
    ObjectBuilder builder(nullptr);
    EXPECT_NE(builder.Build("qirstream.Light"), builder.Build("qirstream.Light"));
}

TEST_F(ObjectBuilderTest, BuildFromNodeNeedsATypeMember)
{
    ObjectBuilder builder(nullptr);
    JSONNode typed = JSONNode::parse(R"({"Type":"qirstream.Light","type":"qirstream.Zone"})");
    EXPECT_NE(std::dynamic_pointer_cast<Zone>(builder.BuildFromNode(&typed)), nullptr);
    JSONNode untyped = JSONNode::parse(R"({"Type":"qirstream.Light"})");
    EXPECT_EQ(builder.BuildFromNode(&untyped), nullptr);
}

TEST_F(ObjectBuilderTest, BridgesShareTheSettingsOfTheInstalledBuilder)
{
    JSONNode node = JSONNode::parse(R"({"type":"qirstream.Bridge","Id":"b1"})");

    Serializable::SetObjectBuilder(std::make_shared<ObjectBuilder>(nullptr));
    auto plain = std::dynamic_pointer_cast<Bridge>(Serializable::DeserializeObject(&node));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetBridgeSettings(), nullptr);
    EXPECT_FALSE(plain->IsValidModel()); // no settings: answers false, does not fail

    auto first = std::make_shared<BridgeSettings>();
    auto second = std::make_shared<BridgeSettings>();
    Serializable::SetObjectBuilder(std::make_shared<ObjectBuilder>(first));
    auto a = std::dynamic_pointer_cast<Bridge>(Serializable::DeserializeObject(&node));
    Serializable::SetObjectBuilder(std::make_shared<ObjectBuilder>(second));
    auto b = std::dynamic_pointer_cast<Bridge>(Serializable::DeserializeObject(&node));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->GetBridgeSettings(), first);
    EXPECT_EQ(b->GetBridgeSettings(), second);
    EXPECT_EQ(b->GetId(), "b1");
}

TEST_F(ObjectBuilderTest, DocumentBridgesTakeTheBuilderSettingsNotTheDocuments)
{
    auto builderSettings = std::make_shared<BridgeSettings>();
    auto documentSettings = std::make_shared<BridgeSettings>();
    Serializable::SetObjectBuilder(std::make_shared<ObjectBuilder>(builderSettings));
    QirStreamData data(documentSettings);
    ASSERT_TRUE(data.DeserializeFromString(R"({"Bridges":[{"type":"qirstream.Bridge","Id":"b1"}]})"));
    ASSERT_EQ(data.GetBridges()->size(), 1u);
    EXPECT_EQ(data.GetBridges()->front()->GetBridgeSettings(), builderSettings);
    data.ResetActiveBridge();
    EXPECT_EQ(data.GetActiveBridge()->GetBridgeSettings(), documentSettings);
}

TEST_F(ObjectBuilderTest, RegisteredRowsBuildByTheirExactNameWithTheBuildersSettings)
{
    // A folder above the model registers its classes; the maker sees the settings of the builder
    // that uses it, and a later registration of the same name replaces the earlier one.
    std::vector<std::shared_ptr<BridgeSettings>> seen;
    ObjectBuilder::RegisterRow("test.RegisteredColor", [&seen](const std::shared_ptr<BridgeSettings>& settings) {
        seen.push_back(settings);
        return std::make_shared<Location>();
    });
    ObjectBuilder::RegisterRow("test.RegisteredColor", [&seen](const std::shared_ptr<BridgeSettings>& settings) {
        seen.push_back(settings);
        return std::make_shared<Color>();
    });

    auto settings = std::make_shared<BridgeSettings>();
    ObjectBuilder builder(settings);
    const auto made = builder.Build("test.RegisteredColor");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(Color));
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front(), settings);

    for (const char* near : {"test.registeredcolor", " test.RegisteredColor", "test.RegisteredColor ", "RegisteredColor"}) {
        EXPECT_EQ(builder.Build(near), nullptr) << near;
    }
    ObjectBuilder::RegisterRow("test.RegisteredColor", [](const std::shared_ptr<BridgeSettings>&) {
        return std::shared_ptr<Serializable>();
    });
}

TEST_F(ObjectBuilderTest, ARegisteredRowDoesNotShadowAModelClass)
{
    ObjectBuilder::RegisterRow("qirstream.Zone", [](const std::shared_ptr<BridgeSettings>&) {
        return std::make_shared<Color>();
    });
    const auto made = ObjectBuilder(nullptr).Build("qirstream.Zone");
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(typeid(*made), typeid(Zone));
}
