#include "support/json/JSONNode.h"
#include "support/json/JSONReader.h"
#include "support/json/JSONWriter.h"
#include "JsonTestFiles.h"
#include "common/params/ParamName.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using support::JSONNode;
using support::JSONReader;
using support::JSONType;
using support::JSONWriter;

using corvane::test::data_path;
using corvane::test::read_file;

struct NumberCase {
    double value;
    const char* text;
};

class JSONNumberFormatTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(JSONNumberFormatTest, WritesAtMostSixDecimals)
{
    EXPECT_EQ(JSONWriter::format_double(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, JSONNumberFormatTest,
    ::testing::Values(NumberCase{0.1234567, "0.123457"}, NumberCase{2.0, "2"}, NumberCase{0.0000001, "0"},
        NumberCase{-0.0000001, "0"}, NumberCase{3, "3"}, NumberCase{-2, "-2"}, NumberCase{0, "0"},
        NumberCase{-0.0, "0"}, NumberCase{56.7, "56.7"}, NumberCase{0.5, "0.5"}, NumberCase{-1.25, "-1.25"},
        NumberCase{1.0 / 3.0, "0.333333"}, NumberCase{-1.0 / 3.0, "-0.333333"}, NumberCase{2.9999999, "3"},
        NumberCase{1e20, "100000000000000000000"}, NumberCase{1944193080, "1944193080"},
        NumberCase{std::numeric_limits<double>::quiet_NaN(), "0"},
        NumberCase{std::numeric_limits<double>::infinity(), "0"}),
    [](const auto& row) { return corvane::test::param_name(row.index, row.param.text); });

TEST(JSONWriterTest, FormattedLayoutMatchesGoldenFile)
{
    const std::string golden = read_file(data_path("formatted.json"));
    ASSERT_FALSE(golden.empty());
    JSONNode parsed = JSONNode::parse(golden);
    ASSERT_TRUE(parsed.is_object());
    EXPECT_EQ(parsed.write_formatted(), golden);

    // The same document built by hand gives the same text.
    JSONNode nested = JSONNode::make_array("Nested");
    nested.push_back(JSONNode::make_integer({}, 1));
    nested.push_back(JSONNode::make_number({}, -2.0));
    nested.push_back(JSONNode::make_bool({}, true));
    nested.push_back(JSONNode::make_null());
    nested.push_back(JSONNode::make_string({}, "a\\b\n"));
    JSONNode bridge = JSONNode::make_object();
    bridge.push_back(JSONNode::make_string("type", "qirstream.Bridge"));
    bridge.push_back(JSONNode::make_string("Name", "Qir \"Bridge\""));
    bridge.push_back(JSONNode::make_number("Ratio", 56.7));
    bridge.push_back(JSONNode::make_object("Empty"));
    bridge.push_back(JSONNode::make_array("List"));
    bridge.push_back(std::move(nested));
    JSONNode bridges = JSONNode::make_array("Bridges");
    bridges.push_back(std::move(bridge));
    JSONNode root = JSONNode::make_object();
    root.push_back(JSONNode::make_string("type", "qirstream.QirStreamData"));
    root.push_back(JSONNode::make_integer("Version", 0));
    root.push_back(std::move(bridges));
    EXPECT_EQ(root.write_formatted(), golden);
}

TEST(JSONWriterTest, EmptyContainersAndEscapes)
{
    EXPECT_EQ(JSONNode::make_object().write_formatted(), "{}");
    EXPECT_EQ(JSONNode::make_array().write_formatted(), "[]");
    JSONNode node = JSONNode::make_object();
    node.push_back(JSONNode::make_string("c", std::string("\x01\x1f/\xc3\xa9", 5)));
    EXPECT_EQ(node.write(), "{\"c\":\"\\u0001\\u001f/\xc3\xa9\"}");
    EXPECT_EQ(JSONNode::parse(node.write()), node);
}
