#include <cfloat>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Source/Config/ConfigJsonWriter.h"
#include "Source/Config/List.h"
#include "Source/Config/LogisticFunction.h"
#include "Source/Config/QirArea.h"
#include "Source/Config/Section.h"

namespace {

using namespace Core::Config;
using corvane::test::CompactTextOf;
using corvane::test::ReadInto;
using corvane::test::TextOf;

class ConfigTree : public corvane::test::ConfigTest {};

template <class T>
struct ReadCase {
    const char* json;
    T expected;
};

// Reads each JSON value into a fresh scalar holding `defaultValue` and checks what it holds after.
template <class T>
void CheckReads(const T& defaultValue, const std::vector<ReadCase<T>>& cases) {
    for (const auto& readCase : cases) {
        Scalar<T> scalar(defaultValue, NoValidation<T>());
        scalar.Set(defaultValue == T{} ? defaultValue : T{});  // away from the default, so a reset shows
        ReadInto(scalar, readCase.json);
        EXPECT_EQ(scalar.Get(), readCase.expected) << readCase.json;
    }
}

TEST_F(ConfigTree, ScalarsReadOnlyTheirOwnJsonKind) {
    CheckReads<float>(0.5f, {{"1.0", 1.0f}, {"1e0", 1.0f}, {"-2.5", -2.5f}, {"1", 0.5f}, {"null", 0.5f},
                             {"\"1.0\"", 0.5f}, {"1e39", 0.5f}, {"3.0e38", 3.0e38f}});
    CheckReads<unsigned int>(7u, {{"0", 0u}, {"4294967295", 4294967295u}, {"-1", 7u}, {"4294967296", 7u},
                                  {"2.0", 7u}, {"true", 7u}, {"null", 7u}});
    CheckReads<int>(7, {{"-2147483648", INT_MIN}, {"2147483647", INT_MAX}, {"2147483648", 7}, {"1.0", 7}});
    CheckReads<bool>(true, {{"false", false}, {"true", true}, {"1", true}, {"\"false\"", true}});
    CheckReads<std::string>("d", {{"\"abc\"", "abc"}, {"\"a\\u0000b\"", std::string("a\0b", 3)}, {"5", "d"},
                                  {"[\"x\"]", "d"}});
}

TEST_F(ConfigTree, ReadingAValueLeavesTheChangedFlagAlone) {
    Scalar<unsigned int> scalar(1u, NoValidation<unsigned int>());
    ReadInto(scalar, "9");
    EXPECT_EQ(scalar.Get(), 9u);
    EXPECT_FALSE(ConfigurationChanged);
    // A value of the wrong kind resets, and a reset that changes the value raises the flag.
    ReadInto(scalar, "\"9\"");
    EXPECT_EQ(scalar.Get(), 1u);
    EXPECT_TRUE(ConfigurationChanged);
}

TEST_F(ConfigTree, ValidatorsClampKeepOrPass) {
    struct Case {
        Validator<unsigned int> validator;
        unsigned int proposed;
        unsigned int stored;
    };
    const std::vector<Case> unsignedCases = {
        {Maximum<unsigned int>(3u), 10u, 3u},          {Maximum<unsigned int>(3u), 2u, 2u},
        {Between<unsigned int>(0u, 2u), 5u, 2u},       {BetweenSigned(0, 255), 300u, 255u},
        {BetweenSigned(0, 255), 4294967295u, 0u},      {BetweenSigned(0, 255), 128u, 128u},
        {BetweenSigned(1, 143), 3000000000u, 1u},      {BetweenSigned(1, 143), 0u, 1u},
        {MinimumSigned(0), 2147483648u, 0u},           {MinimumSigned(0), 5u, 5u},
        {NoModification<unsigned int>(), 9u, 4u},
    };
    for (const Case& c : unsignedCases) {
        Scalar<unsigned int> scalar(4u, c.validator);
        scalar.Set(c.proposed);
        EXPECT_EQ(scalar.Get(), c.stored) << c.proposed;
    }

    Scalar<float> unit(0.5f, Between<float>(0.0f, 1.0f));
    unit.Set(1.7f);
    EXPECT_EQ(unit.Get(), 1.0f);
    unit.Set(-0.2f);
    EXPECT_EQ(unit.Get(), 0.0f);
    unit.Set(NAN);
    EXPECT_TRUE(std::isnan(unit.Get()));

    Scalar<int> minimum(0, Minimum<int>(-1));
    minimum.Set(-7);
    EXPECT_EQ(minimum.Get(), -1);
}

TEST_F(ConfigTree, SettingRaisesTheChangedFlagOnlyWhenTheStoredValueDiffers) {
    Scalar<unsigned int> limited(1u, Maximum<unsigned int>(3u));
    limited.Set(10u);
    EXPECT_TRUE(ConfigurationChanged);
    ConfigurationChanged = false;
    limited.Set(10u);  // stores 3 again
    EXPECT_FALSE(ConfigurationChanged);

    Scalar<std::string> fixed("kept", NoModification<std::string>());
    fixed.Set("other");
    EXPECT_EQ(fixed.Get(), "kept");
    EXPECT_FALSE(ConfigurationChanged);

    Scalar<float> number(1.0f, NoValidation<float>());
    number.Set(NAN);
    ConfigurationChanged = false;
    number.Set(NAN);  // NaN never equals itself
    EXPECT_TRUE(ConfigurationChanged);
}

TEST_F(ConfigTree, NonFiniteFloatsAreWrittenAsTheirDefault) {
    Scalar<float> number(0.25f, NoValidation<float>());
    number.Set(INFINITY);
    EXPECT_EQ(TextOf(number), "0.25");
}

using Unsigneds = List<Scalar<unsigned int>>;

Unsigneds MakeUnsigneds(const std::vector<unsigned int>& values, const Validator<std::vector<Scalar<unsigned int>>>& v) {
    std::vector<Scalar<unsigned int>> elements;
    for (unsigned int value : values) {
        elements.emplace_back(value, NoValidation<unsigned int>());
    }
    return Unsigneds(elements, v);
}

TEST_F(ConfigTree, ListsFollowTheirValidatorWhenReading) {
    struct Case {
        const char* name;
        Validator<std::vector<Scalar<unsigned int>>> validator;
        std::vector<unsigned int> initial;
        const char* json;
        const char* expected;
    };
    const std::vector<Case> cases = {
        {"free list grows", NoValidation<std::vector<Scalar<unsigned int>>>(), {1, 2, 3}, "[5,6,7,8,9]", "[5,6,7,8,9]"},
        {"free list empties", NoValidation<std::vector<Scalar<unsigned int>>>(), {1, 2, 3}, "[]", "[]"},
        {"free list from one number", NoValidation<std::vector<Scalar<unsigned int>>>(), {1, 2}, "7", "[7]"},
        {"grown element of wrong kind is the prototype", NoValidation<std::vector<Scalar<unsigned int>>>(), {1},
         "[4,\"x\"]", "[4,0]"},
        {"fixed size, shorter array", FixedSize<Scalar<unsigned int>>(), {1, 2, 3, 4}, "[8,9]", "[8,9,3,4]"},
        {"fixed size, longer array", FixedSize<Scalar<unsigned int>>(), {1, 2, 3, 4}, "[5,6,7,8,9,10]", "[5,6,7,8]"},
        {"fixed size, empty array", FixedSize<Scalar<unsigned int>>(), {1, 2, 3}, "[]", "[1,2,3]"},
        {"fixed content", FixedContent<Scalar<unsigned int>>(), {61, 31, 16}, "[10,10,10]", "[61,31,16]"},
        {"fixed content, one value", FixedContent<Scalar<unsigned int>>(), {61, 31, 16}, "[5]", "[61,31,16]"},
    };
    for (const Case& c : cases) {
        Unsigneds list = MakeUnsigneds(c.initial, c.validator);
        ConfigurationChanged = false;
        ReadInto(list, c.json);
        EXPECT_EQ(CompactTextOf(list), c.expected) << c.name;
    }
}

TEST_F(ConfigTree, ListLengthChangesRaiseTheChangedFlagEvenWhenTheValidatorKeepsTheLength) {
    Unsigneds fixed = MakeUnsigneds({1, 2, 3}, FixedSize<Scalar<unsigned int>>());
    ConfigurationChanged = false;
    ReadInto(fixed, "[1,2,3]");
    EXPECT_FALSE(ConfigurationChanged);
    ReadInto(fixed, "[]");
    EXPECT_TRUE(ConfigurationChanged);
}

TEST_F(ConfigTree, NonEmptyListsAreNeverDefaultAndEveryResetCounts) {
    Unsigneds list = MakeUnsigneds({1}, NoValidation<std::vector<Scalar<unsigned int>>>());
    EXPECT_FALSE(list.IsDefault());
    list.Reset();
    EXPECT_FALSE(list.IsDefault());
    EXPECT_TRUE(ConfigurationChanged);

    Unsigneds empty;
    EXPECT_TRUE(empty.IsDefault());
    ConfigurationChanged = false;
    empty.Reset();
    EXPECT_FALSE(ConfigurationChanged);
}

TEST_F(ConfigTree, AddAndRemoveGoThroughTheValidator) {
    Unsigneds fixed = MakeUnsigneds({1, 2}, FixedSize<Scalar<unsigned int>>());
    fixed.Add(Scalar<unsigned int>(9u, NoValidation<unsigned int>()));
    EXPECT_EQ(CompactTextOf(fixed), "[1,2]");
    EXPECT_TRUE(ConfigurationChanged);

    Unsigneds free = MakeUnsigneds({1, 2, 3}, NoValidation<std::vector<Scalar<unsigned int>>>());
    free.Remove(1);
    EXPECT_EQ(CompactTextOf(free), "[1,3]");
    free.Remove(7);
    EXPECT_EQ(CompactTextOf(free), "[1,3]");
    free.Add(Scalar<unsigned int>(4u, NoValidation<unsigned int>()));
    EXPECT_EQ(CompactTextOf(free), "[1,3,4]");
}

List<QirArea> MakeAreaList(size_t count) {
    std::vector<QirArea> areas;
    for (size_t i = 0; i < count; ++i) {
        const float x = 0.1f * static_cast<float>(i);
        areas.emplace_back(Rect(Between<float>(0, 1), x, 0.0f, x + 0.05f, 1.0f),
                           QirRect(Between<float>(-1, 1), -1, 1, 1, 1, -1, -1));
    }
    return List<QirArea>(areas, FixedSize<QirArea>());
}

// One hand-edited area with its corners swapped must not wipe the other areas nor shorten the list.
TEST_F(ConfigTree, AnInvalidElementIsResetAloneAndTheLengthStays) {
    List<QirArea> areas = MakeAreaList(3);
    ReadInto(areas, R"([
        {"QirArea": {"X0": 0.5, "X1": 0.5, "Y0": 0.5, "Y1": 0.5, "Z0": 0.5, "Z1": 0.5},
         "ScreenPos": {"X0": 0.2, "X1": 0.3, "Y0": 0.1, "Y1": 0.9}},
        {"QirArea": {"X0": 0.5, "X1": 0.5, "Y0": 0.5, "Y1": 0.5, "Z0": 0.5, "Z1": 0.5},
         "ScreenPos": {"X0": 0.6, "X1": 0.4, "Y0": 0.1, "Y1": 0.9}}
    ])");
    ASSERT_EQ(areas.Size(), 3u);
    EXPECT_FLOAT_EQ(areas[0].GetScreenPos().GetX0(), 0.2f);
    EXPECT_FLOAT_EQ(areas[0].GetQirArea().GetZ1(), 0.5f);
    // The second area's rectangle was invalid: the rectangle went back to its default as a whole.
    EXPECT_FLOAT_EQ(areas[1].GetScreenPos().GetX0(), 0.1f);
    EXPECT_FLOAT_EQ(areas[1].GetScreenPos().GetX1(), 0.15f);
    EXPECT_FLOAT_EQ(areas[1].GetQirArea().GetZ1(), 0.5f);
    EXPECT_FLOAT_EQ(areas[2].GetScreenPos().GetX0(), 0.2f);
    EXPECT_TRUE(areas.Validate());
    EXPECT_TRUE(ConfigurationChanged);
}

class Sample : public Section {
public:
    Sample() {
        AddScalar<unsigned int>("Agreement", 1u);
        AddScalar<unsigned int>("AI", 2u);
        AddScalar<std::string>("b", "x");
    }
    std::unique_ptr<Field> Clone() const override { return std::make_unique<Sample>(*this); }
    CORVANE_CONFIG_ACCESSORS(unsigned int, AI)
    void ResetMissing() { ResetValue("Missing"); }
};

TEST_F(ConfigTree, SectionsWriteTheirMembersInByteOrderOfTheKeys) {
    EXPECT_EQ(CompactTextOf(Sample()), R"({"AI":2,"Agreement":1,"b":"x"})");
    EXPECT_EQ(CompactTextOf(Corvane::Config::LogisticFunction(1, 2, 3)), R"({"L":1.0,"k":2.0,"x0":3.0})");
}

TEST_F(ConfigTree, SectionsReadTheFirstOfTwinMembersAndResetWhatIsNotAnObject) {
    Sample sample;
    ReadInto(sample, R"({"AI": 5, "AI": 6, "Unknown": 1})");
    EXPECT_EQ(sample.GetAI(), 5u);
    EXPECT_EQ(CompactTextOf(sample), R"({"AI":5,"Agreement":1,"b":"x"})");  // missing members reset

    ReadInto(sample, "[1, 2]");
    EXPECT_EQ(sample.GetAI(), 2u);
}

TEST_F(ConfigTree, CopiesAreDeepAndRaiseTheChangedFlag) {
    Sample original;
    std::unique_ptr<Field> clone = original.Clone();
    EXPECT_TRUE(ConfigurationChanged);
    dynamic_cast<Sample&>(*clone).SetAI(9u);
    EXPECT_EQ(original.GetAI(), 2u);
}

TEST_F(ConfigTree, UnknownKeysRaiseOutOfRange) {
    Sample sample;
    try {
        sample.ResetMissing();
        FAIL() << "no exception";
    } catch (const std::out_of_range& error) {
        EXPECT_STREQ(error.what(), "map::at:  key not found");
    }
    EXPECT_THROW(sample.GetChild("Missing"), std::out_of_range);
}

TEST(ConfigJsonWriter, NumbersTakeTheShortestRoundTripTextInRapidJsonLayout) {
    struct Case {
        double value;
        const char* text;
    };
    const std::vector<Case> cases = {
        {static_cast<double>(0.15f), "0.15000000596046448"},
        {static_cast<double>(1.0f), "1.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {static_cast<double>(-0.3f), "-0.30000001192092896"},
        {12.34, "12.34"},
        {1234e7, "12340000000.0"},
        {0.001234, "0.001234"},
        {1e-7, "1e-7"},
        {1e30, "1e30"},
        {1234e30, "1.234e33"},
        {static_cast<double>(FLT_MIN), "1.1754943508222875e-38"},
        {static_cast<double>(FLT_MAX), "3.4028234663852886e38"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Corvane::Config::ConfigJsonWriter::FormatDouble(c.value), c.text);
    }
    EXPECT_EQ(Corvane::Config::ConfigJsonWriter::FormatDouble(NAN), "");
}

TEST(ConfigJsonWriter, PrettyLayoutMatchesTheFileFormat) {
    const JsonDocument document = corvane::test::Json(R"({"a": {}, "b": [], "c": [1, 2.5], "d": "q\"\\\u001f\n"})");
    EXPECT_EQ(Corvane::Config::PrettyJsonText(document),
              "{\n    \"a\": {},\n    \"b\": [],\n    \"c\": [\n        1,\n        2.5\n    ],\n"
              "    \"d\": \"q\\\"\\\\\\u001F\\n\"\n}");
}

}  // namespace
