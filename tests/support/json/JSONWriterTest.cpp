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

TEST_P(JSONNumberFormatTest, WritesTheShortestTextThatReadsBack)
{
    EXPECT_EQ(JSONWriter::format_double(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, JSONNumberFormatTest,
    ::testing::Values(NumberCase{0.1234567, "0.1234567"}, NumberCase{2.0, "2"}, NumberCase{0.0000001, "1e-07"},
        NumberCase{-0.0000001, "-1e-07"}, NumberCase{3, "3"}, NumberCase{-2, "-2"}, NumberCase{0, "0"},
        NumberCase{-0.0, "0"}, NumberCase{56.7, "56.7"}, NumberCase{0.5, "0.5"}, NumberCase{-1.25, "-1.25"},
        NumberCase{1.0 / 3.0, "0.3333333333333333"}, NumberCase{2.9999999, "2.9999999"},
        NumberCase{1e20, "100000000000000000000"}, NumberCase{1e308, "1e+308"},
        NumberCase{1944193080, "1944193080"}, NumberCase{0.1 + 0.2, "0.30000000000000004"},
        NumberCase{std::numeric_limits<double>::quiet_NaN(), "0"},
        NumberCase{std::numeric_limits<double>::infinity(), "0"}),
    [](const auto& row) { return corvane::test::param_name(row.index, row.param.text); });

class JSONSixDecimalsFormatTest : public ::testing::TestWithParam<NumberCase> {};

// The form of request bodies whose peer expects short decimals.
TEST_P(JSONSixDecimalsFormatTest, WritesAtMostSixDecimals)
{
    EXPECT_EQ(JSONWriter::format_double(GetParam().value, support::NumberForm::SixDecimals), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, JSONSixDecimalsFormatTest,
    ::testing::Values(NumberCase{0.1234567, "0.123457"}, NumberCase{0.567 * 100, "56.7"},
        NumberCase{0.0000001, "0"}, NumberCase{-0.0000001, "0"}, NumberCase{-2, "-2"}, NumberCase{2.9999999, "3"},
        NumberCase{1.0 / 3.0, "0.333333"}, NumberCase{-0.0, "0"}, NumberCase{1e20, "100000000000000000000"}),
    [](const auto& row) { return corvane::test::param_name(row.index, row.param.text); });

// Every double, written and read again, is the same double: nothing drifts over
// repeated saves of a file.
TEST(JSONWriterTest, NumbersSurviveWriteAndReadUnchanged)
{
    const double values[] = {1e308, 1e-7, 0.1 + 0.2, 1.0 / 3.0, 123456789.12345678, 9007199254740993.0,
        4.9406564584124654e-324, 2.2250738585072014e-308, 1.7976931348623157e308, -12345.678901234567,
        0.567 * 100, 1e21, 1e22, 18446744073709551616.0};
    for (const double value : values) {
        JSONNode array = JSONNode::make_array();
        array.push_back(JSONNode::make_number({}, value));
        const std::string once = JSONWriter::write(array);
        const support::JSONParseResult read = JSONReader::parse(once);
        ASSERT_TRUE(read.ok) << once;
        EXPECT_EQ(read.node.at(0).as_float(), value) << once;
        EXPECT_EQ(JSONWriter::write(read.node), once);
    }
}

// Numbers far outside what a double holds, or written with hundreds of digits: too large is
// refused, too small is 0, and long digit runs read to the nearest double without reading past
// the text (the library's own full-precision conversion did, found by fuzzing).
TEST(JSONReaderPrecisionTest, ExtremeAndLongNumbers)
{
    EXPECT_FALSE(JSONReader::parse("[9e308]").ok);
    EXPECT_FALSE(JSONReader::parse("[-1e400]").ok);
    EXPECT_FALSE(JSONReader::parse("[" + std::string(400, '9') + "]").ok);
    const support::JSONParseResult tiny = JSONReader::parse("[1e-400, -1e-400, 0." + std::string(700, '0') + "5]");
    ASSERT_TRUE(tiny.ok) << tiny.error;
    EXPECT_EQ(tiny.node.at(0).as_float(), 0.0);
    EXPECT_EQ(tiny.node.at(1).as_float(), 0.0);
    EXPECT_EQ(tiny.node.at(2).as_float(), 0.0);
    const support::JSONParseResult longer =
        JSONReader::parse("[0." + std::string(300, '0') + "49444444445, 123456789012345678901234567890, -9223372036854775808]");
    ASSERT_TRUE(longer.ok) << longer.error;
    EXPECT_EQ(longer.node.at(0).as_float(), 4.9444444445e-301);
    EXPECT_EQ(longer.node.at(1).as_float(), 123456789012345678901234567890.0);
    EXPECT_TRUE(longer.node.at(2).is_integral());
    EXPECT_EQ(longer.node.at(2).as_int(), std::numeric_limits<long long>::min());
    // The input that the fuzzer found: refused as the text it is, without a crash.
    EXPECT_FALSE(JSONReader::parse(read_file(data_path("long-fraction-number.json"))).ok);
}

// Text with 16 and 17 significant digits, as another program may write it, reads exactly.
TEST(JSONReaderPrecisionTest, ReadsLongDecimalsToTheNearestDouble)
{
    const support::JSONParseResult read =
        JSONReader::parse("[0.30000000000000004, 9.9999999999999981e307, 1e308, 123456789.12345678]");
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.node.at(0).as_float(), 0.1 + 0.2);
    EXPECT_EQ(read.node.at(1).as_float(), 9.9999999999999981e307);
    EXPECT_EQ(read.node.at(2).as_float(), 1e308);
    EXPECT_EQ(read.node.at(3).as_float(), 123456789.12345678);
}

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
