#include "Source/Platform/LogText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(LogText, ControlCharactersBecomeVisibleEscapes) {
    struct Case {
        std::string input, expected;
    };
    const std::vector<Case> cases = {
        {"plain text", "plain text"},
        {"one\nline\r\n", "one\\nline\\r\\n"},
        {"tab\there", "tab\\there"},
        {"\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
        {std::string("nul\0byte", 8), "nul\\x00byte"},
        {"bell\x07 del\x7f", "bell\\x07 del\\x7F"},
        // An escape written by the client must not read as one made here.
        {"back\\nslash", "back\\\\nslash"},
        // C1 controls (U+009B is a one-character CSI) in UTF-8; other letters stay as they are.
        {"\xc2\x9b" "31m", "\\u009B31m"},
        {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Util::LogText::Escaped(c.input), c.expected) << c.input;
    }
}

TEST(LogText, LongTextIsCutBetweenCharactersAndMarked) {
    struct Case {
        std::string input;
        size_t maxBytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {std::string(600, 'a'), 512, std::string(509, 'a') + "..."},
        {std::string(512, 'a'), 512, std::string(512, 'a')},
        {"ab\n", 4, "ab\\n"},
        {"abc\n", 4, "a..."},
        {"\xc3\xa9\xc3\xa9\xc3\xa9", 6, "\xc3\xa9\xc3\xa9\xc3\xa9"},
        {"\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9", 6, "\xc3\xa9..."},
        {"\n\n\n\n", 7, "\\n\\n..."},
    };
    for (const Case& c : cases) {
        const std::string escaped = Util::LogText::Escaped(c.input, c.maxBytes);
        EXPECT_EQ(escaped, c.expected) << c.input;
        EXPECT_LE(escaped.size(), c.maxBytes) << c.input;
    }
}

}  // namespace
