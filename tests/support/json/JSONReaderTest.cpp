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

struct ReplacedCase {
    const char* label;
    std::string text;     // a document {"<text>":"<text>"}
    std::string expected; // the name and the value as the tree holds them
};

class JSONReaderReplacesIllFormedTextTest : public ::testing::TestWithParam<ReplacedCase> {};

// Whatever a peer sends, the tree holds well-formed UTF-8 (an ill-formed part
// becomes U+FFFD), and what it writes reads back to the same tree.
TEST_P(JSONReaderReplacesIllFormedTextTest, HoldsAndWritesOnlyTextItReadsBack)
{
    const std::string quoted = "\"" + GetParam().text + "\"";
    const support::JSONParseResult first = JSONReader::parse("{" + quoted + ":" + quoted + "}");
    ASSERT_TRUE(first.ok) << first.error;
    ASSERT_EQ(first.node.size(), 1u);
    EXPECT_EQ(first.node.at(0).name(), GetParam().expected);
    EXPECT_EQ(first.node.at(0).as_string(), GetParam().expected);
    for (const std::string& written : {JSONWriter::write(first.node), JSONWriter::write_formatted(first.node)}) {
        const support::JSONParseResult again = JSONReader::parse(written);
        ASSERT_TRUE(again.ok) << again.error;
        EXPECT_EQ(again.node, first.node);
    }
}

const std::string kReplacement = "\xef\xbf\xbd";

INSTANTIATE_TEST_SUITE_P(Table, JSONReaderReplacesIllFormedTextTest,
    ::testing::Values(ReplacedCase{"loneLowSurrogate", "a\\udc00b", "a" + kReplacement + "b"},
        ReplacedCase{"loneHighSurrogate", "a\\ud800b", "a" + kReplacement + "b"},
        ReplacedCase{"highSurrogateThenEscape", "\\ud83d\\n", kReplacement + "\n"},
        ReplacedCase{"twoHighSurrogates", "\\ud83d\\ud83d\\ude00", kReplacement + "\xf0\x9f\x98\x80"},
        ReplacedCase{"reversedPair", "\\ude00\\ud83d", kReplacement + kReplacement},
        ReplacedCase{"highSurrogateAtEnd", "x\\udbff", "x" + kReplacement},
        ReplacedCase{"loneSurrogatesAmongOtherText", "a\\ud800\\\"b\\u00e9\\udc00c\\\\", "a" + kReplacement + "\"b\xc3\xa9" + kReplacement + "c\\"},
        ReplacedCase{"escapedBackslashBeforeU", "\\\\ud800", "\\ud800"},
        ReplacedCase{"rawInvalidBytes", "\xff\xfe", kReplacement + kReplacement},
        ReplacedCase{"overlong", "\xc0\xaf", kReplacement + kReplacement},
        ReplacedCase{"rawSurrogate", "\xed\xa0\x80", kReplacement + kReplacement + kReplacement},
        ReplacedCase{"cutSequence", "\xe2\x82", kReplacement},
        ReplacedCase{"aboveUnicode", "\xf4\x90\x80\x80", kReplacement + kReplacement + kReplacement + kReplacement},
        ReplacedCase{"valid", "\\u00e9\xe2\x82\xac", "\xc3\xa9\xe2\x82\xac"}),
    [](const ::testing::TestParamInfo<ReplacedCase>& info) { return std::string(info.param.label); });

TEST(JSONNodeTextTest, SettersKeepOnlyWellFormedText)
{
    JSONNode node = JSONNode::make_string("n\xff", "v\xed\xb0\x80");
    EXPECT_EQ(node.name(), "n" + kReplacement);
    EXPECT_EQ(node.as_string(), "v" + kReplacement + kReplacement + kReplacement);
    node.set_string("\xc3");
    EXPECT_EQ(node.as_string(), kReplacement);
    std::string escaped;
    JSONWriter::append_escaped(escaped, "x\x80");
    EXPECT_EQ(escaped, "x" + kReplacement);
}
