#include "qirstream/effects/LightIteratorEffect.h"
#include "qirstream/model/ObjectBuilder.h"

#include "EffectsTestSupport.h"

#include <gtest/gtest.h>

#include <typeinfo>

using namespace qirstream;

namespace {

const char* const TableNames[] = {
    "qirstream.LightScript",
    "qirstream.ConstantAnimation",
    "qirstream.CurveAnimation",
    "qirstream.Rand",
    "qirstream.SequenceAnimation",
    "qirstream.TweenAnimation",
    "qirstream.FramesAnimation",
    "qirstream.Light",
    "qirstream.Color",
    "qirstream.Location",
    "qirstream.Bridge",
    "qirstream.Group",
    "qirstream.Area",
    "qirstream.CuboidArea",
    "qirstream.Channel",
    "qirstream.AreaEffect",
    "qirstream.LightSourceEffect",
    "qirstream.SphereLightSourceEffect",
    "qirstream.LightIteratorEffect",
    "qirstream.MultiChannelEffect",
    "qirstream.Action",
    "qirstream.Scene",
    "qirstream.Zone",
};

TEST(ObjectBuilderTableTest, EveryTypeNameSerialisesAndReadsBackAsTheSameClass)
{
    ObjectBuilder builder(nullptr);
    for (const char* name : TableNames) {
        const std::shared_ptr<Serializable> made = builder.Build(name);
        ASSERT_NE(made, nullptr) << name;
        EXPECT_EQ(made->GetTypeName(), name);
        EXPECT_NE(builder.Build(name), made) << name;

        const std::string json = effects_test::to_json(*made);
        const auto read = effects_test::from_json<Serializable>(json);
        ASSERT_NE(read, nullptr) << json;
        EXPECT_EQ(typeid(*read), typeid(*made)) << name;
        EXPECT_EQ(effects_test::to_json(*read), json) << name;
    }
}

TEST(ObjectBuilderTableTest, NamesOutsideTheTableBuildNothing)
{
    ObjectBuilder builder(nullptr);
    for (const char* name : {"qirstream.QirStreamData", "qirstream.CurveData", "qirstream.CurveOptions",
             "qirstream.Point", "qirstream.ManualEffect", "qirstream.ExplosionEffect", "qirstream.lightscript",
             "LightScript", "qirstream.Action ", ""}) {
        EXPECT_EQ(builder.Build(name), nullptr) << name;
    }
}

TEST(ObjectBuilderTableTest, LightIteratorEffectDefaults)
{
    auto effect = std::dynamic_pointer_cast<LightIteratorEffect>(
        ObjectBuilder(nullptr).Build("qirstream.LightIteratorEffect"));
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetOrder(), IterationOrder::Group);
    EXPECT_EQ(effect->GetMode(), IterationMode::Cycle);
    EXPECT_EQ(effect->GetOffset(), 0.0);
    EXPECT_TRUE(effect->GetPreamble());
    EXPECT_FALSE(effect->GetInvertOrder());
    EXPECT_EQ(effect->GetName(), "");
    EXPECT_EQ(effect->GetLayer(), 0u);
}

} // namespace
