#include "support/helpers/StringHelpers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

namespace support {
namespace {

using Pieces = std::vector<std::string>;

TEST(StringCase, OnlyAsciiLettersChange) {
    EXPECT_EQ(to_upper("021234fffe2a3b4c"), "021234FFFE2A3B4C");
    EXPECT_EQ(to_lower("Bridge-ID_AZ09 \xc3\x89"), "bridge-id_az09 \xc3\x89");
    EXPECT_EQ(to_upper("\xe9z"), "\xe9Z");
    EXPECT_EQ(to_upper(""), "");
}

TEST(Split, OneDelimiterKeepsEmptyPieces) {
    EXPECT_EQ(split("a,,b,", ','), (Pieces{"a", "", "b", ""}));
    EXPECT_EQ(split("abc", ','), (Pieces{"abc"}));
    EXPECT_EQ(split("", ','), (Pieces{""}));
    EXPECT_EQ(split(",", ','), (Pieces{"", ""}));
}

TEST(Split, DelimiterListDropsEmptyPieces) {
    const std::vector<std::string> colon = {":"};
    EXPECT_EQ(split("a::b", colon), (Pieces{"a", "b"}));
    EXPECT_EQ(split(":a:", colon), (Pieces{"a"}));
    EXPECT_EQ(split("", colon), (Pieces{""}));
    EXPECT_EQ(split("ab", colon), (Pieces{"ab"}));
    EXPECT_EQ(split(":::", colon), (Pieces{}));
    EXPECT_EQ(split("xaby", {"a", "ab"}), (Pieces{"x", "y"}));
    EXPECT_EQ(split("xaby", {"ab", "a"}), (Pieces{"x", "y"}));
    EXPECT_EQ(split("1;2,3;;4", {";", ","}), (Pieces{"1", "2", "3", "4"}));
    EXPECT_EQ(split("text", {}), (Pieces{"text"}));
    EXPECT_EQ(split("text", {"", ""}), (Pieces{"text"}));
}

TEST(ReplaceAll, ReplacementsAreNotSearchedAgain) {
    EXPECT_EQ(replace_all("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replace_all("a-b-c", "-", ""), "abc");
    EXPECT_EQ(replace_all("abc", "x", "y"), "abc");
    EXPECT_EQ(replace_all("abc", "", "y"), "abc");
    EXPECT_EQ(replace_all("key=1&key=2", "key", "k"), "k=1&k=2");
}

TEST(Trim, RemovesOnlyTheEnds) {
    const std::string blanks = " \t\r\n";
    EXPECT_EQ(trim("  keep-alive  \r\n", blanks), "keep-alive");
    EXPECT_EQ(trim(" two words\t", blanks), "two words");
    EXPECT_EQ(trim(" \t\r\n", blanks), "");
    EXPECT_EQ(trim("", blanks), "");
    EXPECT_EQ(trim(" x ", ""), " x ");
}

TEST(Join, SeparatorOnlyBetweenItems) {
    EXPECT_EQ(join({}, ","), "");
    EXPECT_EQ(join({"one"}, ","), "one");
    EXPECT_EQ(join({"a", "", "b"}, ","), "a,,b");
    EXPECT_EQ(join({"a", "b"}, ", "), "a, b");
}

TEST(Transform, MapsEveryItemInOrder) {
    const std::vector<std::string> items = {"a", "bb", ""};
    EXPECT_EQ(transform(items, [](const std::string& s) { return s + "!"; }), (Pieces{"a!", "bb!", "!"}));
    EXPECT_EQ(items, (Pieces{"a", "bb", ""}));
    EXPECT_EQ(transform({}, nullptr), Pieces{});
    EXPECT_THROW(transform(items, nullptr), std::bad_function_call);
}

TEST(Utf8, SanitizeDropsIncompleteAndStrayBytes) {
    struct Case {
        std::string input;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"caf\xc3\xa9", "caf\xc3\xa9"},
        {"caf\xc3", "caf"},
        {"\x80" "abc", "abc"},
        {"\xc3" "a", "a"},
        {"\xe2\x82\xac", "\xe2\x82\xac"},
        {"\xe2\x82", ""},
        {"\xf0\x9f\x98\x80!", "\xf0\x9f\x98\x80!"},
        {"\xf8\x80\x80\x80\x80", ""},
        {"\xe2\xc3\xa9", "\xc3\xa9"},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
        {"\xc0\xaf", "\xc0\xaf"},  // structurally valid overlong form passes
    };
    for (const Case& c : cases) {
        EXPECT_EQ(sanitize_utf8(c.input), c.expected);
    }
}

TEST(Utf8, TruncateNeverSplitsACharacter) {
    EXPECT_EQ(truncate_utf8("a\xc3\xa9", 2), "a");
    EXPECT_EQ(truncate_utf8("a\xc3\xa9", 3), "a\xc3\xa9");
    EXPECT_EQ(truncate_utf8("a\xc3\xa9", 10), "a\xc3\xa9");
    EXPECT_EQ(truncate_utf8("\x80\x80" "abc", 2), "ab");
    EXPECT_EQ(truncate_utf8("abc", 0), "");
    EXPECT_EQ(truncate_utf8("\xe2\x82\xac\xe2\x82\xac", 5), "\xe2\x82\xac");
}

TEST(Utf8, FirstCharactersCountCharactersNotBytes) {
    const std::string text = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80z";  // a, e acute, euro, emoji, z
    EXPECT_EQ(first_utf8_characters(text, 0), "");
    EXPECT_EQ(first_utf8_characters(text, 2), "a\xc3\xa9");
    EXPECT_EQ(first_utf8_characters(text, 4), "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80");
    EXPECT_EQ(first_utf8_characters(text, 5), text);
    EXPECT_EQ(first_utf8_characters(text, 50), text);
    EXPECT_EQ(first_utf8_characters("\x80\x80" "ab", 1), "\x80\x80" "a");
}

}  // namespace
}  // namespace support
