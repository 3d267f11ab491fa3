#include "qirstream/model/ApiVersion.h"
#include "qirstream/model/BridgeSettings.h"
#include "common/params/ParamName.h"

#include <gtest/gtest.h>

using namespace qirstream;

struct VersionCase {
    const char* text;
    bool valid;
    int major;
    int minor;
    int build;
};

class ApiVersionParseTest : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ApiVersionParseTest, FindsTheFirstThreeNumbers)
{
    const ApiVersion version(GetParam().text);
    EXPECT_EQ(version.IsValid(), GetParam().valid);
    EXPECT_EQ(version.GetMajor(), GetParam().major);
    EXPECT_EQ(version.GetMinor(), GetParam().minor);
    EXPECT_EQ(version.GetBuild(), GetParam().build);
    EXPECT_EQ(version.GetVersion(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, ApiVersionParseTest,
    ::testing::Values(VersionCase {"1.24.0", true, 1, 24, 0}, VersionCase {"1.24", false, 0, 0, 0},
        VersionCase {"", false, 0, 0, 0}, VersionCase {"v1.24.0-beta", true, 1, 24, 0},
        VersionCase {"1.2.3.4", true, 1, 2, 3}, VersionCase {"01.024.000", true, 1, 24, 0},
        VersionCase {"x.1.2.3", true, 1, 2, 3}, VersionCase {"1..2.3.4", true, 2, 3, 4},
        // Digit runs beyond an int make no version; nothing throws.
        VersionCase {"99999999999.1.2", false, 0, 0, 0}, VersionCase {"1.2.99999999999999999999", false, 0, 0, 0},
        VersionCase {"2147483647.0.1", true, 2147483647, 0, 1}),
    [](const auto& row) { return corvane::test::param_name(row.param.text); });

TEST(ApiVersionTest, SetVersionWithoutAVersionKeepsTheNumbers)
{
    ApiVersion version;
    version.SetVersion("2.0.1");
    version.SetVersion("none");
    EXPECT_FALSE(version.IsValid());
    EXPECT_EQ(version.GetMajor(), 2);
    EXPECT_EQ(version.GetMinor(), 0);
    EXPECT_EQ(version.GetBuild(), 1);
}

TEST(ApiVersionTest, NumericOrder)
{
    const ApiVersion minimum(1, 24, 0);
    EXPECT_EQ(minimum.GetVersion(), "1.24.0");
    EXPECT_TRUE(minimum.IsValid());
    EXPECT_TRUE(ApiVersion("1.23.9") < minimum);
    EXPECT_TRUE(ApiVersion("1.24.0") >= minimum);
    EXPECT_TRUE(ApiVersion("2.0.0") >= ApiVersion("1.99.99"));
    EXPECT_TRUE(ApiVersion("1.9.0") < ApiVersion("1.10.0"));
    EXPECT_FALSE(ApiVersion("1.24.1") < minimum);
    // Order looks only at the numbers.
    EXPECT_FALSE(ApiVersion("v1.24.0") < minimum);
    EXPECT_FALSE(minimum < ApiVersion("v1.24.0"));
}

TEST(BridgeSettingsTest, BuiltInMinimums)
{
    const BridgeSettings settings;
    EXPECT_EQ(settings.GetSupportedApiVersionMajor(), 1);
    EXPECT_EQ(settings.GetSupportedApiVersionMinor(), 24);
    EXPECT_EQ(settings.GetSupportedApiVersionBuild(), 0);
    EXPECT_EQ(settings.GetSupportedModel(), 2);
    EXPECT_EQ(settings.GetSupportedVornV2SwVersion(), 1944193080);
}
