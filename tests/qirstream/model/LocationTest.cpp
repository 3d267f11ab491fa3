#include "qirstream/model/Location.h"

#include <gtest/gtest.h>

using namespace qirstream;

TEST(LocationTest, StoresValuesUnchangedAndReadsMissingAsZero)
{
    Location a(2.5, -3);
    EXPECT_EQ(a.GetX(), 2.5);
    EXPECT_EQ(a.GetY(), -3.0);
    EXPECT_EQ(a.GetZ(), 0.0);

    Location read(5, 5, 5);
    read.DeserializeFromString(R"({"X":0.5,"Y":-0.25})");
    EXPECT_EQ(read.GetX(), 0.5);
    EXPECT_EQ(read.GetY(), -0.25);
    EXPECT_EQ(read.GetZ(), 0.0);
    read.DeserializeFromString("{}");
    EXPECT_EQ(read.GetX(), 0.0);
}

TEST(LocationTest, RoundTripKeepsSixDecimalsAndDoesNotDrift)
{
    Location a(1.0 / 3.0, -2.0 / 3.0, 1.5);
    const std::string text = a.SerializeToString();
    EXPECT_EQ(text,
        "{\n\t\"type\" : \"qirstream.Location\",\n\t\"X\" : 0.333333,\n\t\"Y\" : -0.666667,"
        "\n\t\"Z\" : 1.5\n}");
    Location b;
    b.DeserializeFromString(text);
    EXPECT_EQ(b.GetX(), 0.333333);
    EXPECT_EQ(b.GetY(), -0.666667);
    EXPECT_EQ(b.GetZ(), 1.5);
    // Saved again, the text stays the same.
    EXPECT_EQ(b.SerializeToString(), text);
}
