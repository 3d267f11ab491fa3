#include "qirstream/model/Color.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/Location.h"
#include "qirstream/model/ObjectBuilder.h"
#include "qirstream/model/Serializable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace qirstream;

namespace {

// A record with one field of every kind the base supports.
class Record : public Serializable {
public:
    double Ratio = 0.25;
    int Count = 7;
    bool Flag = true;
    std::string Text = "text";
    std::shared_ptr<Location> Where;
    Color Paint;
    LightListPtr Lights = std::make_shared<LightList>();

    void Serialize(JSONNode* node) const override
    {
        Serializable::Serialize(node);
        SerializeValue(node, "Ratio", Ratio);
        SerializeValue(node, "Count", Count);
        SerializeValue(node, "Flag", Flag);
        SerializeValue(node, "Text", Text);
        SerializeAttribute(node, "Where", Where);
        SerializeAttribute(node, "Paint", Paint);
        SerializeList(node, "Lights", Lights);
    }
    void Deserialize(const JSONNode* node) override
    {
        DeserializeValue(node, "Ratio", &Ratio, -1.0);
        DeserializeValue(node, "Count", &Count, -1);
        DeserializeValue(node, "Flag", &Flag, false);
        DeserializeValue(node, "Text", &Text, "default");
        Where = DeserializeAttribute<Location>(node, "Where", nullptr);
        DeserializeAttribute(node, "Paint", &Paint);
        DeserializeList(node, &Lights, "Lights");
    }
    std::string GetTypeName() const override { return "qirstream.Record"; }
};

class Empty : public Serializable {
public:
    std::string GetTypeName() const override { return "qirstream.Empty"; }
};

} // namespace

TEST(SerializableTest, ObjectWithoutMembersWritesOnlyType)
{
    EXPECT_EQ(Empty().SerializeToString(), "{\n\t\"type\" : \"qirstream.Empty\"\n}");
}

TEST(SerializableTest, WritesTypeFirstAndEveryKindOfValue)
{
    Record record;
    record.Where = std::make_shared<Location>(1, -0.5, 0.1234567);
    record.Lights->push_back(std::make_shared<Light>());
    JSONNode node = JSONNode::make_object();
    record.Serialize(&node);
    ASSERT_EQ(node.size(), 8u);
    EXPECT_EQ(node.at(0).name(), "type");
    EXPECT_EQ(node.get("type").as_string(), "qirstream.Record");
    EXPECT_EQ(node.get("Ratio").write(), "0.25");
    EXPECT_EQ(node.get("Count").write(), "7");
    EXPECT_EQ(node.get("Where").write(), R"({"type":"qirstream.Location","X":1,"Y":-0.5,"Z":0.1234567})");
    EXPECT_EQ(node.get("Lights").size(), 1u);
}

TEST(SerializableTest, TextHasAtMostSixDecimalsAndTinyValuesAsZero)
{
    EXPECT_EQ(Location(0.1234567, 2.0, 0.0000001).SerializeToString(),
              "{\n\t\"type\" : \"qirstream.Location\",\n\t\"X\" : 0.123457,\n\t\"Y\" : 2,\n\t\"Z\" : 0\n}");
    EXPECT_EQ(Location(-0.5, 0.567 * 100, -0.0000004).SerializeToString(),
              "{\n\t\"type\" : \"qirstream.Location\",\n\t\"X\" : -0.5,\n\t\"Y\" : 56.7,\n\t\"Z\" : 0\n}");
}

TEST(SerializableTest, EmptyPointerWritesNothingAndReadsDefault)
{
    Record record;
    JSONNode node = JSONNode::make_object();
    record.Serialize(&node);
    EXPECT_FALSE(node.contains("Where"));
    auto fallback = std::make_shared<Location>(9, 9, 9);
    EXPECT_EQ(Serializable::DeserializeAttribute<Location>(&node, "Where", fallback), fallback);
}

TEST(SerializableTest, MissingMembersOverwriteWithDefaultsAndListIsReplaced)
{
    Record record;
    record.Lights->push_back(std::make_shared<Light>());
    record.Paint = Color(0.1, 0.2, 0.3);
    const LightListPtr holder = record.Lights;
    EXPECT_TRUE(record.DeserializeFromString(R"({"type":"qirstream.Record"})"));
    EXPECT_EQ(record.Ratio, -1.0);
    EXPECT_EQ(record.Count, -1);
    EXPECT_FALSE(record.Flag);
    EXPECT_EQ(record.Text, "default");
    EXPECT_EQ(record.Where, nullptr);
    EXPECT_EQ(record.Paint, Color(0.1, 0.2, 0.3)); // in-place reader leaves it
    EXPECT_EQ(record.Lights, holder);
    EXPECT_TRUE(record.Lights->empty());
}

TEST(SerializableTest, EmptyListHolderBecomesEmptyVector)
{
    Record record;
    record.Lights = nullptr;
    JSONNode node = JSONNode::parse(R"({"Lights":[]})");
    Serializable::DeserializeList(&node, &record.Lights, "Lights");
    ASSERT_NE(record.Lights, nullptr);
    EXPECT_TRUE(record.Lights->empty());
}

TEST(SerializableTest, NullMemberIsPresentAndReadsAsZero)
{
    Record record;
    record.DeserializeFromString(R"({"Ratio":null,"Count":null,"Flag":null,"Text":null})");
    EXPECT_EQ(record.Ratio, 0.0);
    EXPECT_EQ(record.Count, 0);
    EXPECT_FALSE(record.Flag);
    EXPECT_EQ(record.Text, "");
}

TEST(SerializableTest, FirstOfDuplicateKeysAndCaseSensitiveNames)
{
    Record record;
    record.DeserializeFromString(R"({"Count":1,"Count":2,"count":3,"Type":"qirstream.Location"})");
    EXPECT_EQ(record.Count, 1);
    JSONNode node = JSONNode::parse(R"({"Type":"qirstream.Location"})");
    EXPECT_EQ(Serializable::DeserializeObject(&node), nullptr);
    EXPECT_EQ(Serializable::GetTypeAttribute(&node), "");
}

TEST(SerializableTest, IntegersTruncateTowardZeroAndSaturate)
{
    Record record;
    record.DeserializeFromString(R"({"Count":-2.9})");
    EXPECT_EQ(record.Count, -2);
    record.DeserializeFromString(R"({"Count":1e30})");
    EXPECT_EQ(record.Count, 2147483647);
    record.DeserializeFromString(R"({"Count":-99999999999999999999})");
    EXPECT_EQ(record.Count, -2147483647 - 1);
}

TEST(SerializableTest, NotJsonReadsEveryMemberAsMissingAndReportsFailure)
{
    for (const char* text : {"", "plain words", "42", "[1,2]", R"({"Count":5)"}) {
        Record record;
        record.Lights->push_back(std::make_shared<Light>());
        const bool parsed = record.DeserializeFromString(text);
        EXPECT_EQ(parsed, std::string(text) == "[1,2]") << text;
        EXPECT_EQ(record.Count, -1) << text;
        EXPECT_TRUE(record.Lights->empty()) << text;
    }
}

TEST(SerializableTest, ListSkipsElementsThatBuildNothingOrTheWrongClass)
{
    Record record;
    record.DeserializeFromString(R"({"Lights":[
        {"type":"qirstream.Light","Id":"1"},
        {"type":"qirstream.Lihgt","Id":"2"},
        {"Id":"3"},
        {"type":"qirstream.Color"},
        5,
        {"type":"qirstream.Light","Id":"4"}]})");
    ASSERT_EQ(record.Lights->size(), 2u);
    EXPECT_EQ(record.Lights->at(0)->GetId(), "1");
    EXPECT_EQ(record.Lights->at(1)->GetId(), "4");
}

TEST(SerializableTest, AttributeOfWrongClassGivesDefault)
{
    JSONNode node = JSONNode::parse(R"({"Where":{"type":"qirstream.Color","R":1}})");
    EXPECT_EQ(Serializable::DeserializeAttribute<Location>(&node, "Where", nullptr), nullptr);
}

TEST(SerializableTest, NoBuilderMakesNoObject)
{
    auto previous = Serializable::GetObjectBuilder();
    Serializable::SetObjectBuilder(nullptr);
    JSONNode node = JSONNode::parse(R"({"type":"qirstream.Location"})");
    EXPECT_EQ(Serializable::DeserializeObject(&node), nullptr);
    Serializable::SetObjectBuilder(previous);
    EXPECT_NE(Serializable::DeserializeObject(&node), nullptr);
}

TEST(SerializableTest, DefaultBuilderIsInstalledBeforeUse)
{
    ASSERT_NE(Serializable::GetObjectBuilder(), nullptr);
}

TEST(SerializableTest, BuilderReplacedWhileOtherThreadsDeserialise)
{
    const std::string text = R"({"Lights":[{"type":"qirstream.Light","Id":"1"},{"type":"qirstream.Light","Id":"2"}]})";
    auto original = Serializable::GetObjectBuilder();
    std::atomic<bool> stop {false};
    std::atomic<int> failures {0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                Record record;
                record.DeserializeFromString(text);
                if (record.Lights->size() != 2) {
                    ++failures;
                }
            }
        });
    }
    for (int i = 0; i < 2000; ++i) {
        Serializable::SetObjectBuilder(std::make_shared<ObjectBuilder>(nullptr));
    }
    stop = true;
    for (auto& reader : readers) {
        reader.join();
    }
    Serializable::SetObjectBuilder(original);
    EXPECT_EQ(failures, 0);
}
