#include "support/json/JSONNode.h"
#include "support/json/JSONReader.h"
#include "support/json/JSONWriter.h"
#include "JsonTestFiles.h"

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

struct RefusedCase {
    const char* label;
    std::string text;
};

class JSONReaderRefusesTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(JSONReaderRefusesTest, GivesNullTreeAndReason)
{
    support::JSONParseResult result = JSONReader::parse(GetParam().text);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.node.is_null());
    EXPECT_FALSE(result.error.empty());
    EXPECT_TRUE(JSONNode::parse(GetParam().text).is_null());
}

INSTANTIATE_TEST_SUITE_P(Table, JSONReaderRefusesTest,
    ::testing::Values(RefusedCase{"empty", ""}, RefusedCase{"blank", "  \n"}, RefusedCase{"words", "plain words"},
        RefusedCase{"number", "42"}, RefusedCase{"string", "\"text\""}, RefusedCase{"truncated", R"({"a":[1,2)"},
        RefusedCase{"truncatedString", R"({"a":"abc)"}, RefusedCase{"trailing", R"({"a":1} x)"},
        RefusedCase{"twoRoots", "{}{}"}, RefusedCase{"trailingComma", R"({"a":1,})"},
        RefusedCase{"hugeNumber", R"({"a":1e400})"}, RefusedCase{"nan", R"({"a":NaN})"},
        RefusedCase{"badUtf8", "{\"a\":\"\xff\xfe\"}"}, RefusedCase{"overlongUtf8", "{\"a\":\"\xc0\xaf\"}"},
        RefusedCase{"embeddedNul", std::string("{}\0{}", 5)}, RefusedCase{"nulInString", std::string("{\"a\":\"x\0y\"}", 11)},
        RefusedCase{"tooDeep", std::string(100000, '[') + std::string(100000, ']')},
        RefusedCase{"deepObjects", [] {
                        std::string text;
                        for (int i = 0; i < 600; ++i) text += "{\"a\":";
                        text += "1";
                        text += std::string(600, '}');
                        return text;
                    }()}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.label); });

TEST(JSONReaderTest, AcceptsWhiteSpaceAroundAndNestingUpToLimit)
{
    EXPECT_TRUE(JSONReader::is_valid(" \n\t{\"a\" : [ ]}\r\n "));
    std::string deep = std::string(JSONReader::kMaxDepth, '[') + std::string(JSONReader::kMaxDepth, ']');
    EXPECT_TRUE(JSONReader::is_valid(deep));
    EXPECT_FALSE(JSONReader::is_valid("[" + deep + "]"));
}

TEST(JSONReaderTest, DecodesEscapesAndUnicode)
{
    JSONNode node = JSONNode::parse(R"({"s":"\u00e9\ud83d\ude00\"\/\\"})");
    EXPECT_EQ(node.get("s").as_string(), "\xc3\xa9\xf0\x9f\x98\x80\"/\\");
}

TEST(JSONReaderTest, EveryTruncationOfADocumentIsRefusedWithoutCrash)
{
    const std::string text = read_file(data_path("formatted.json"));
    for (std::size_t length = 0; length < text.size(); ++length) {
        EXPECT_FALSE(JSONReader::is_valid(text.substr(0, length))) << length;
    }
    EXPECT_TRUE(JSONReader::is_valid(text));
}
