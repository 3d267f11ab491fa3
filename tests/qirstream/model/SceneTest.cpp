#include "qirstream/model/Scene.h"
#include "common/params/ParamName.h"

#include <gtest/gtest.h>

using namespace qirstream;

struct AppDataCase {
    const char* appData;
    const char* groupId;
    int dNumber;
};

class SceneAppDataTest : public ::testing::TestWithParam<AppDataCase> {};

TEST_P(SceneAppDataTest, ReadsGroupIdAndDNumber)
{
    Scene scene("", "tag", "name", GetParam().appData, "");
    EXPECT_EQ(scene.GetGroupIdFromAppData(), GetParam().groupId) << GetParam().appData;
    EXPECT_EQ(scene.GetDNumberFromAppData(), GetParam().dNumber) << GetParam().appData;
}

INSTANTIATE_TEST_SUITE_P(Table, SceneAppDataTest,
    ::testing::Values(AppDataCase {"x_r05_d01", "5", 1}, AppDataCase {"x_r12_d3_r7_d1", "7", 1},
        AppDataCase {"x_r3_d", "3", -1}, AppDataCase {"x_r3", "", -1}, AppDataCase {"x_d", "", -1},
        AppDataCase {"", "", -1}, AppDataCase {"x_r007_d", "7", -1}, AppDataCase {"_r0_d0", "0", 0},
        AppDataCase {"a_d12b_d3c", "", 3}, AppDataCase {"_r1_r2_d", "2", -1}, AppDataCase {"_rx_d5", "", 5},
        // A later line counts only when the first has no match ("." stops at line ends).
        AppDataCase {"_r1_d1\n_r2_d2", "1", 1}, AppDataCase {"none\n_r2_d2", "2", 2},
        // Digit runs too long for an int give no value and never throw.
        AppDataCase {"_r99999999999_d", "", -1}, AppDataCase {"_r2147483647_d2147483648", "2147483647", -1},
        AppDataCase {"_r1_d99999999999999999999999999", "1", -1}),
    [](const auto& row) { return corvane::test::param_name(row.param.appData); });

TEST(SceneTest, LongAppDataIsHandled)
{
    Scene scene("", "", "", std::string(200000, '_') + "_r4_d" + std::string(200000, '9'), "");
    EXPECT_EQ(scene.GetGroupIdFromAppData(), "4");
    EXPECT_EQ(scene.GetDNumberFromAppData(), -1);
}

TEST(SceneTest, DynamicTestsLookAtTheLampFlag)
{
    Scene scene;
    EXPECT_TRUE(scene.AreAllLightsDynamic());
    EXPECT_FALSE(scene.HasDynamicLight());
    for (int i = 0; i < 2; ++i) {
        auto light = std::make_shared<Light>();
        light->SetDynamicEnabled(true);
        scene.GetLights()->push_back(light);
    }
    EXPECT_FALSE(scene.AreAllLightsDynamic());
    EXPECT_FALSE(scene.HasDynamicLight());
    scene.GetLights()->front()->SetDynamic(true);
    EXPECT_FALSE(scene.AreAllLightsDynamic());
    EXPECT_TRUE(scene.HasDynamicLight());
}

// A bridge restored from its copy (an aborted procedure) shows its scenes from the copy: the copy
// keeps Dynamic and has lights of its own.
TEST(SceneTest, CloneKeepsDynamicAndCopiesTheLights)
{
    Scene scene("id", "tag", "name", "data", "image");
    scene.SetDynamic(true);
    auto light = std::make_shared<Light>();
    light->SetDynamic(true);
    scene.GetLights()->push_back(light);
    std::unique_ptr<Scene> clone(scene.Clone());
    EXPECT_EQ(clone->GetId(), "id");
    EXPECT_EQ(clone->GetImage(), "image");
    EXPECT_TRUE(clone->IsDynamic());
    EXPECT_TRUE(clone->HasDynamicLight());
    ASSERT_NE(clone->GetLights(), scene.GetLights());
    ASSERT_EQ(clone->GetLights()->size(), 1u);
    EXPECT_NE(clone->GetLights()->front(), light);
    clone->GetLights()->push_back(std::make_shared<Light>());
    EXPECT_EQ(scene.GetLights()->size(), 1u);
}

TEST(SceneTest, PersistsOnlyItsFiveTexts)
{
    Scene scene("id", "tag", "name", "data", "image");
    scene.SetDynamic(true);
    scene.GetLights()->push_back(std::make_shared<Light>());
    JSONNode node = JSONNode::make_object();
    scene.Serialize(&node);
    EXPECT_EQ(node.write(),
        R"({"type":"qirstream.Scene","Id":"id","Tag":"tag","Name":"name","AppData":"data","Image":"image"})");
    Scene read;
    read.Deserialize(&node);
    EXPECT_EQ(read.GetAppData(), "data");
    EXPECT_EQ(read.GetTag(), "tag");
    EXPECT_FALSE(read.IsDynamic());
    EXPECT_TRUE(read.GetLights()->empty());
}
