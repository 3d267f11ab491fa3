#include "qirstream/model/SerializerHelper.h"

#include <gtest/gtest.h>

using namespace qirstream;

namespace {

TEST(SerializerHelperTest, MatchesNamesExactly)
{
    const support::JSONNode object = support::JSONNode::parse(R"({"Areas": [], "x": null})");
    EXPECT_TRUE(SerializerHelper::IsAttributeSet(&object, "Areas"));
    EXPECT_TRUE(SerializerHelper::IsAttributeSet(&object, "x"));
    EXPECT_FALSE(SerializerHelper::IsAttributeSet(&object, "areas"));
    EXPECT_FALSE(SerializerHelper::IsAttributeSet(&object, "Area"));
    const support::JSONNode number = support::JSONNode::make_number("Areas", 3);
    EXPECT_FALSE(SerializerHelper::IsAttributeSet(&number, "Areas"));
    EXPECT_FALSE(SerializerHelper::IsAttributeSet(nullptr, "Areas"));
}

TEST(SerializerHelperTest, ArrayElementsHaveNoNames)
{
    const support::JSONNode array = support::JSONNode::parse(R"([1, 2])");
    EXPECT_FALSE(SerializerHelper::IsAttributeSet(&array, ""));
    EXPECT_TRUE(SerializerHelper::GetAttributeValue(&array, "").is_object());
}

TEST(SerializerHelperTest, GetAttributeValueCopiesTheFirstMatchOrGivesAnEmptyObject)
{
    const support::JSONNode object = support::JSONNode::parse(R"({"id": "a", "id": "b", "n": {"k": 1}})");
    EXPECT_EQ(SerializerHelper::GetAttributeValue(&object, "id").as_string(), "a");
    EXPECT_EQ(SerializerHelper::GetAttributeValue(&object, "n").get("k").as_int(), 1);
    const support::JSONNode missing = SerializerHelper::GetAttributeValue(&object, "none");
    EXPECT_TRUE(missing.is_object());
    EXPECT_TRUE(missing.empty());
    EXPECT_TRUE(SerializerHelper::GetAttributeValue(nullptr, "id").is_object());
}

} // namespace
