#include "qirstream/model/Light.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace qirstream;

TEST(LightTest, DefaultLightWritesElevenAttributesInOrder)
{
    JSONNode node = JSONNode::make_object();
    Light().Serialize(&node);
    std::vector<std::string> names;
    for (const JSONNode& child : node) {
        names.push_back(child.name());
    }
    EXPECT_EQ(names, (std::vector<std::string> {"type", "Id", "IdV1", "Name", "Model", "Archetype", "Dynamic",
                         "PointsCapable", "Color", "Position", "Gradient"}));
    EXPECT_EQ(node.write(),
        R"({"type":"qirstream.Light","Id":"","IdV1":"","Name":"","Model":"","Archetype":"","Dynamic":false,)"
        R"("PointsCapable":0,"Color":{"type":"qirstream.Color","R":0,"G":0,"B":0,"Alpha":0},)"
        R"("Position":{"type":"qirstream.Location","X":0,"Y":0,"Z":0},"Gradient":[]})");
}

TEST(LightTest, FullConstructorSetsBothIds)
{
    Light light("7", Location(0.1, 0.2, 0.3), "Lamp", "LCT", "bulb", false, true, 3);
    EXPECT_EQ(light.GetId(), "7");
    EXPECT_EQ(light.GetIdV1(), "7");
    EXPECT_FALSE(light.IsReachable());
    EXPECT_TRUE(light.IsOn());
    EXPECT_EQ(light.GetPointsCapable(), 3);
    EXPECT_EQ(light.GetBrightness(), 0.0);
}

TEST(LightTest, LiveStateIsNotPersisted)
{
    Light light("7", Location(0.5, -0.5, 0), "Lamp", "LCT", "bulb", false, true, 5);
    light.SetBrightness(0.5);
    light.SetDynamic(true);
    light.SetDynamicEnabled(true);
    light.SetColor(Color(0.1, 0.2, 0.3));
    light.SetGradient({Color(1, 0, 0), Color(0, 1, 0)});
    Light read;
    EXPECT_TRUE(read.DeserializeFromString(light.SerializeToString()));
    EXPECT_EQ(read.GetId(), "7");
    EXPECT_EQ(read.GetName(), "Lamp");
    EXPECT_EQ(read.GetArchetype(), "bulb");
    EXPECT_TRUE(read.IsDynamic());
    EXPECT_EQ(read.GetPointsCapable(), 5);
    EXPECT_EQ(read.GetColor(), Color(0.1, 0.2, 0.3));
    EXPECT_EQ(read.GetPosition().GetX(), 0.5);
    ASSERT_EQ(read.GetGradient().size(), 2u);
    EXPECT_EQ(read.GetGradient()[1], Color(0, 1, 0));
    EXPECT_TRUE(read.IsReachable());
    EXPECT_FALSE(read.IsOn());
    EXPECT_EQ(read.GetBrightness(), 0.0);
    EXPECT_FALSE(read.IsDynamicEnabled());
}

TEST(LightTest, ReadingWithoutColourPositionOrGradient)
{
    Light light;
    light.SetColor(Color(0.3, 0.3, 0.3));
    light.SetPosition(Location(0.2, 0.2, 0.2));
    light.SetGradient({Color(1, 0, 0)});
    light.DeserializeFromString(R"({"Id":"3","PointsCapable":1,"Gradient":[{"R":1},{"G":1},{"B":1}]})");
    EXPECT_EQ(light.GetColor(), Color(0.3, 0.3, 0.3));
    EXPECT_EQ(light.GetPosition().GetX(), 0.2);
    ASSERT_EQ(light.GetGradient().size(), 3u);
    EXPECT_EQ(light.GetGradient()[2].GetB(), 1.0);
    light.DeserializeFromString(R"({"Id":"3"})");
    EXPECT_TRUE(light.GetGradient().empty());
}

TEST(LightTest, CloneIsIndependentAndKeepsLiveState)
{
    Light source("1", Location(0, 0, 0), "A", "M", "x", false, true, 0);
    source.SetBrightness(0.4);
    source.SetDynamicEnabled(true);
    std::unique_ptr<Light> clone(source.Clone());
    EXPECT_FALSE(clone->IsReachable());
    EXPECT_TRUE(clone->IsOn());
    EXPECT_EQ(clone->GetBrightness(), 0.4);
    EXPECT_TRUE(clone->IsDynamicEnabled());
    clone->SetColor(Color(1, 1, 1));
    clone->SetPosition(Location(1, 1, 1));
    clone->SetGradient({Color(1, 0, 0)});
    EXPECT_EQ(source.GetColor().GetR(), 0.0);
    EXPECT_EQ(source.GetPosition().GetX(), 0.0);
    EXPECT_TRUE(source.GetGradient().empty());
}

TEST(LightTest, SubclassWritesAsLightAndReadsBackAsPlainLight)
{
    class LightInfo : public Light {
    public:
        std::string Extra = "x";
    };
    LightInfo info;
    info.SetId("9");
    JSONNode node = JSONNode::make_object();
    info.Serialize(&node);
    EXPECT_EQ(node.get("type").as_string(), "qirstream.Light");
    auto object = Serializable::DeserializeObject(&node);
    ASSERT_NE(std::dynamic_pointer_cast<Light>(object), nullptr);
    EXPECT_EQ(std::dynamic_pointer_cast<LightInfo>(object), nullptr);
    std::unique_ptr<Light> clone(info.Clone());
    EXPECT_EQ(dynamic_cast<LightInfo*>(clone.get()), nullptr);
}

// The event stream sets a light's colour and gradient on its worker while the stream's renderer and
// the program read them on theirs: each read is one whole colour, each gradient one whole list.
TEST(LightTest, ColourWrittenOnOneThreadIsReadWholeOnAnother)
{
    const Colors gradients[] = {{Color(1, 0, 0), Color(0, 1, 0)}, {Color(0, 0, 1), Color(1, 1, 0), Color(0, 1, 1)}};
    Light light;
    light.SetColor(gradients[0][0]);
    light.SetGradient(gradients[0]);
    std::atomic<bool> writing {true};
    std::thread events([&] {
        for (int round = 1; round < 20000; ++round) {
            light.SetColor(gradients[round % 2][0]);
            light.SetGradient(gradients[round % 2]);
        }
        writing = false;
    });
    bool whole = true;
    while (writing) {
        const Color colour = light.GetColor();
        const Colors gradient = Light(light).GetGradient();
        whole = whole && (colour.GetR() + colour.GetG() + colour.GetB() == 1.0);
        whole = whole && (gradient.size() == 2 || gradient.size() == 3);
    }
    events.join();
    EXPECT_TRUE(whole) << "a read held a half-written colour or gradient";
}

// The event stream renames a light and sets its on state and brightness on its worker while the
// connection flow saves the bridge (writing each light) and the program clones it on theirs: every
// copy and every written light holds one whole name and the state that went with it.
TEST(LightTest, NameAndStateWrittenOnOneThreadAreCopiedWholeOnAnother)
{
    struct State {
        std::string name;
        bool on;
        double brightness;
    };
    // A short name kept inside the string object and a long one kept outside it, so that a copy
    // taken while the other is assigned reads a freed or half-written buffer.
    const State states[] = {{"Lamp", false, 10.0}, {std::string(200, 'k') + " ceiling lamp in the living room", true, 90.0}};
    Light light("7", Location(0, 0, 0), states[0].name, "LCT", "bulb", true, states[0].on, 1);
    light.SetBrightness(states[0].brightness);
    std::atomic<bool> reading {true};
    std::thread events([&] {
        for (size_t round = 1; reading; ++round) {
            const State& state = states[round % 2];
            light.SetName(state.name);
            light.SetOn(state.on);
            light.SetBrightness(state.brightness);
        }
    });
    bool whole = true;
    for (int copy = 0; copy < 5000; ++copy) {
        const std::unique_ptr<Light> clone(light.Clone());
        Light written;
        written.DeserializeFromString(light.SerializeToString());
        for (const std::string& name : {clone->GetName(), written.GetName()}) {
            whole = whole && (name == states[0].name || name == states[1].name);
        }
        const double brightness = clone->GetBrightness();
        whole = whole && (brightness == states[0].brightness || brightness == states[1].brightness);
    }
    reading = false;
    events.join();
    EXPECT_TRUE(whole) << "a copy held a half-written name or brightness";
}
