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

// Names and string values are held in place up to 15 bytes and on the heap beyond: every length
// around that edge keeps its text through copies, moves and a round trip.
TEST(JSONNodeTest, TextsOfEveryLengthAroundTheInPlaceLimitSurviveCopiesMovesAndWriting)
{
    for (const std::size_t length : {0u, 1u, 14u, 15u, 16u, 17u, 300u}) {
        SCOPED_TRACE(length);
        const std::string text(length, 'x');
        JSONNode root = JSONNode::make_object();
        root.push_back(JSONNode::make_string(text, text + "!"));
        JSONNode copy = root;
        JSONNode moved = std::move(root);
        for (const JSONNode* tree : {&copy, &moved}) {
            ASSERT_EQ(tree->size(), 1u);
            EXPECT_EQ(tree->at(0).name(), text);
            EXPECT_EQ(std::string(tree->at(0).name().c_str()), text);
            EXPECT_EQ(tree->get(text).as_string(), text + "!");
        }
        EXPECT_EQ(JSONNode::parse(copy.write()), copy);
    }
}

// A node that takes a value from inside itself (its own child, its own text) gets that value,
// not what is left once its old value is gone.
TEST(JSONNodeTest, AValueTakenFromInsideTheNodeItselfIsKept)
{
    JSONNode tree = JSONNode::parse(R"({"inner":{"deep":[1,2]},"s":"a text longer than fifteen bytes"})");
    tree = tree.get("inner");
    EXPECT_EQ(tree.write(), R"({"deep":[1,2]})");

    JSONNode self = JSONNode::parse(R"([1,{"a":true}])");
    self.push_back(self);
    EXPECT_EQ(self.write(), R"([1,{"a":true},[1,{"a":true}]])");

    JSONNode text = JSONNode::make_string("n", "a text longer than fifteen bytes");
    text.set_string(text.as_string().substr(2));
    EXPECT_EQ(text.as_string(), "text longer than fifteen bytes");
    JSONNode named = JSONNode::make_string("a name longer than fifteen bytes", "v");
    named.set_name(named.name().substr(2));
    EXPECT_EQ(named.name(), "name longer than fifteen bytes");

    JSONNode holder = JSONNode::parse(R"({"child":{"x":1}})");
    holder = std::move(*holder.find("child"));
    EXPECT_EQ(holder.write(), R"({"x":1})");
}

// Only containers have children: a scalar lends an empty list, and what is put into it is not
// kept, so the scalar stays what it is.
TEST(JSONNodeTest, AScalarKeepsNoChildrenGivenThroughItsList)
{
    JSONNode scalar = JSONNode::make_integer("n", 7);
    scalar.children().push_back(JSONNode::make_bool("b", true));
    EXPECT_TRUE(scalar.empty());
    EXPECT_EQ(scalar.begin(), scalar.end());
    EXPECT_EQ(scalar.as_int(), 7);
    scalar.clear_children();
    EXPECT_EQ(scalar.as_int(), 7);
    // Changing the type frees what the old one held.
    JSONNode node = JSONNode::parse(R"({"list":[1,2,3]})");
    node.set_string("now a string value longer than fifteen");
    EXPECT_TRUE(node.empty());
    node.push_back(JSONNode::make_null("z"));
    EXPECT_EQ(node.write(), R"({"z":null})");
}
