#include "Source/Platform/TextConversions.h"

#include <QString>

#include <gtest/gtest.h>

#include <string>

namespace {

struct ToWideCase {
    const char* what;
    std::string utf8;
    std::wstring wide;
};

TEST(TextConversions, ToWideDecodesAndMarksEachIllFormedByte) {
    const std::vector<ToWideCase> cases = {
        {"ascii", "abc", L"abc"},
        {"two-byte", "\x47\x72\xC3\xBC\xC3\x9F\x65", L"Gr\u00FC\u00DFe"},
        {"above the basic plane becomes a surrogate pair", "\xF0\x9F\x98\x80", std::wstring{0xD83D, 0xDE00}},
        {"lead byte alone", "\x61\xC3\x28", L"a?("},
        {"sequence cut short by the end", "\x61\x62\x63\xE2\x82", L"abc??"},
        {"stray continuation byte", "\x80x", L"?x"},
        {"overlong form", "\xC0\xAF", L"??"},
        {"encoded surrogate", "\xED\xA0\x80", L"???"},
        {"above U+10FFFF", "\xF4\x90\x80\x80", L"????"},
        {"empty", "", L""},
    };
    for (const ToWideCase& test : cases) {
        EXPECT_EQ(Util::ToWide(test.utf8), test.wide) << test.what;
    }
}

struct ToUtf8Case {
    const char* what;
    std::wstring wide;
    std::string utf8;
};

TEST(TextConversions, ToUtf8JoinsPairsAndMarksBrokenSurrogates) {
    const std::vector<ToUtf8Case> cases = {
        {"surrogate pair", std::wstring{0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"lone low surrogate", std::wstring{0xDC00}, "?"},
        {"high surrogate as last element", std::wstring{L'a', 0xD83D}, "a?"},
        {"high surrogate before a plain character", std::wstring{0xD83D, L'b'}, "?b"},
        {"whole code point element", std::wstring{static_cast<wchar_t>(0x1F600)}, "\xF0\x9F\x98\x80"},
        {"element beyond Unicode", std::wstring{static_cast<wchar_t>(0x110000)}, "?"},
        {"three-byte", L"\u20AC", "\xE2\x82\xAC"},
        {"empty", L"", ""},
    };
    for (const ToUtf8Case& test : cases) {
        EXPECT_EQ(Util::ToUtf8(test.wide), test.utf8) << test.what;
    }
}

TEST(TextConversions, RoundTripOfWellFormedText) {
    const std::string text = "Zo\xC3\xAB \xE2\x82\xAC \xF0\x9F\x98\x80 end";
    EXPECT_EQ(Util::ToUtf8(Util::ToWide(text)), text);
}

TEST(TextConversions, PlatformStringsGiveUtf8AndWholeCodePoints) {
    EXPECT_EQ(Util::ToStdString(QString()), "");
    EXPECT_EQ(Util::ToStdWString(QString()), L"");
    EXPECT_EQ(Util::ToStdString(QString::fromUtf8("Gr\xC3\xBC\xC3\x9F" "e")), "\x47\x72\xC3\xBC\xC3\x9F\x65");
    const std::wstring smiley = Util::ToStdWString(QString::fromUtf8("\xF0\x9F\x98\x80"));
    ASSERT_EQ(smiley.size(), 1u);
    EXPECT_EQ(static_cast<char32_t>(smiley[0]), 0x1F600u);
}

TEST(TextConversions, SeparatorsAreSwappedInPlace) {
    std::string windowsPath = "C:\\dir\\file";
    Util::ReplaceBackslashes(windowsPath);
    EXPECT_EQ(windowsPath, "C:/dir/file");

    std::wstring wide = L"a/b/";
    Util::ReplaceSlashes(wide);
    EXPECT_EQ(wide, L"a\\b\\");

    std::string empty;
    Util::ReplaceSlashes(empty);
    EXPECT_TRUE(empty.empty());
}

}  // namespace
