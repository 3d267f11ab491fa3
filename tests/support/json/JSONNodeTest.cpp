#include "support/json/JSONNode.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

using support::JSONNode;
using support::JSONType;


TEST(JSONNodeTest, DuplicateMembersKeptInOrderAndFirstIsFound)
{
    JSONNode node = JSONNode::parse(R"({"b":1,"a":2,"b":3})");
    ASSERT_TRUE(node.is_object());
    ASSERT_EQ(node.size(), 3u);
    EXPECT_EQ(node.at(0).name(), "b");
    EXPECT_EQ(node.at(1).name(), "a");
    EXPECT_EQ(node.at(2).name(), "b");
    EXPECT_EQ(node.get("b").as_int(), 1);
    EXPECT_EQ(node.write(), R"({"b":1,"a":2,"b":3})");
}

TEST(JSONNodeTest, NullMemberIsPresentAndMissingIsNot)
{
    JSONNode node = JSONNode::parse(R"({"n":null})");
    EXPECT_TRUE(node.contains("n"));
    EXPECT_TRUE(node.get("n").is_null());
    EXPECT_EQ(node.get("n").as_int(), 0);
    EXPECT_FALSE(node.get("n").as_bool());
    EXPECT_EQ(node.get("n").as_string(), "");
    EXPECT_FALSE(node.contains("N"));
    EXPECT_EQ(node.find("missing"), nullptr);
}

TEST(JSONNodeTest, ArrayElementsHaveNoMembers)
{
    JSONNode node = JSONNode::parse(R"([{"a":1}])");
    EXPECT_FALSE(node.contains("a"));
    EXPECT_EQ(node.at(0).get("a").as_int(), 1);
    EXPECT_TRUE(node.at(5).is_null());
}

TEST(JSONNodeTest, WrongTypeReadsConvertOrFallBack)
{
    JSONNode node = JSONNode::parse(
        R"({"s":"12.5","t":"true","w":"word","n":3.9,"neg":-3.9,"b":true,"o":{"x":1},"a":[1,2],"big":1e300,"nbig":-1e300,"u":18446744073709551615})");
    EXPECT_DOUBLE_EQ(node.get("s").as_float(), 12.5);
    EXPECT_EQ(node.get("s").as_int(), 12);
    EXPECT_TRUE(node.get("t").as_bool());
    EXPECT_FALSE(node.get("w").as_bool());
    EXPECT_EQ(node.get("w").as_int(), 0);
    EXPECT_EQ(node.get("n").as_int(), 3);
    EXPECT_EQ(node.get("neg").as_int(), -3);
    EXPECT_EQ(node.get("n").as_string(), "3.9");
    EXPECT_EQ(node.get("b").as_int(), 1);
    EXPECT_EQ(node.get("b").as_string(), "true");
    EXPECT_EQ(node.get("o").as_string(), "");
    EXPECT_EQ(node.get("o").as_int(), 0);
    EXPECT_EQ(node.get("a").as_float(), 0.0);
    EXPECT_EQ(node.get("big").as_int(), std::numeric_limits<long long>::max());
    EXPECT_EQ(node.get("nbig").as_int(), std::numeric_limits<long long>::min());
    EXPECT_EQ(node.get("u").as_int(), std::numeric_limits<long long>::max());
}

TEST(JSONNodeTest, LargeIntegersStayExact)
{
    JSONNode node = JSONNode::parse(R"({"v":9007199254740993,"m":-9223372036854775808})");
    EXPECT_EQ(node.get("v").as_int(), 9007199254740993LL);
    EXPECT_EQ(node.get("m").as_int(), std::numeric_limits<long long>::min());
    EXPECT_EQ(node.write(), R"({"v":9007199254740993,"m":-9223372036854775808})");
}

TEST(JSONNodeTest, EqualityWithTextOnlyForStrings)
{
    JSONNode node = JSONNode::parse(R"({"s":"active","n":5,"t":true})");
    EXPECT_TRUE(node.get("s") == "active");
    EXPECT_FALSE(node.get("s") == "Active");
    EXPECT_FALSE(node.get("n") == "5");
    EXPECT_FALSE(node.get("t") == "true");
}

TEST(JSONNodeTest, AsArrayAndAsNodeConversions)
{
    JSONNode object = JSONNode::parse(R"({"a":1,"b":"x"})");
    JSONNode array = object.as_array();
    EXPECT_TRUE(array.is_array());
    ASSERT_EQ(array.size(), 2u);
    EXPECT_EQ(array.at(1).as_string(), "x");
    EXPECT_EQ(array.write(), R"([1,"x"])");

    JSONNode back = JSONNode::parse("[1,2]").as_node();
    EXPECT_TRUE(back.is_object());
    EXPECT_EQ(back.size(), 2u);

    EXPECT_TRUE(JSONNode::make_integer("n", 3).as_array().empty());
    EXPECT_TRUE(JSONNode::make_string("s", "t").as_node().is_object());
    EXPECT_TRUE(JSONNode::make_string("s", "t").as_node().empty());
}

TEST(JSONNodeTest, BuiltTreeWritesAndCopiesIndependently)
{
    JSONNode root = JSONNode::make_object();
    root.push_back(JSONNode::make_string("type", "qirstream.Color"));
    root.push_back(JSONNode::make_number("R", 0.5));
    root.push_back(JSONNode::make_bool("On", false));
    JSONNode copy = root;
    copy.find("R")->set_number(1.0);
    EXPECT_EQ(root.write(), R"({"type":"qirstream.Color","R":0.5,"On":false})");
    EXPECT_EQ(copy.write(), R"({"type":"qirstream.Color","R":1,"On":false})");
    EXPECT_TRUE(root.erase("R"));
    EXPECT_FALSE(root.erase("R"));
    EXPECT_EQ(root.size(), 2u);
}
