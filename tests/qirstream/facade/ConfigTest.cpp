#include "qirstream/model/AppSettings.h"
#include "qirstream/facade/Config.h"

#include <gtest/gtest.h>

#include <memory>

namespace qirstream {
namespace {

TEST(AppSettingsTest, DefaultsAreTheSdks) {
    const AppSettings settings;
    EXPECT_EQ(settings.GetActivationOverride(), 1);
    EXPECT_TRUE(settings.GetAutoStartAtConnection());
    EXPECT_TRUE(settings.GetUseRenderThread());
    EXPECT_EQ(settings.GetAppName(), "");
    EXPECT_EQ(settings.GetDeviceName(), "");
    EXPECT_EQ(settings.GetLanguage(), "en");
    EXPECT_EQ(settings.GetRegion(), "US");
    EXPECT_EQ(settings.GetBridgeFileName(), "bridge.json");
    EXPECT_EQ(settings.GetMonitorIntervalStreamingMs(), 5000);
    EXPECT_EQ(settings.GetMonitorIntervalNotStreamingMs(), 15000);
    EXPECT_EQ(settings.GetMonitorIntervalConnectionMs(), 15000);
    EXPECT_EQ(settings.GetStorageEncryptionKey(), "");
    EXPECT_FALSE(settings.GetLightsRetainColor());
}

TEST(AppSettingsTest, AnyNonZeroOverrideCounts) {
    const std::pair<int, bool> cases[] = {{0, false}, {1, true}, {2, true}, {-1, true}};
    for (const auto& [value, expected] : cases) {
        AppSettings settings;
        settings.SetActivationOverride(value);
        EXPECT_EQ(settings.HasActivationOverride(), expected) << value;
    }
}

TEST(ConfigTest, TextsLandInTheirFieldsInArgumentOrder) {
    const Config config("App#1", "Device", "secret", "de", "DE");
    const auto& settings = *config.GetAppSettings();
    EXPECT_EQ(settings.GetAppName(), "App#1");
    EXPECT_EQ(settings.GetDeviceName(), "Device");
    EXPECT_EQ(settings.GetStorageEncryptionKey(), "secret");
    EXPECT_EQ(settings.GetLanguage(), "de");
    EXPECT_EQ(settings.GetRegion(), "DE");
    EXPECT_EQ(settings.GetBridgeFileName(), "bridge.json");
    EXPECT_EQ(settings.GetActivationOverride(), 1);
    EXPECT_EQ(config.GetStreamingMode(), 0);
    EXPECT_TRUE(config.GetBridgeSettings());
    EXPECT_TRUE(config.GetStreamSettings());
}

TEST(ConfigTest, EmptyTextsReplaceTheDefaults) {
    const Config config("", "", "", "", "");
    EXPECT_EQ(config.GetAppSettings()->GetLanguage(), "");
    EXPECT_EQ(config.GetAppSettings()->GetRegion(), "");
    EXPECT_EQ(config.GetAppSettings()->GetStorageEncryptionKey(), "");
}

TEST(ConfigTest, RecordsAreTheConfigsOwnAndOutliveIt) {
    auto first = std::make_shared<Config>("a", "b", "", "en", "US");
    const Config second("a", "b", "", "en", "US");
    EXPECT_NE(first->GetAppSettings(), second.GetAppSettings());
    EXPECT_NE(first->GetBridgeSettings(), second.GetBridgeSettings());

    const auto settings = first->GetAppSettings();
    first.reset();
    EXPECT_EQ(settings->GetAppName(), "a");
    EXPECT_EQ(settings.use_count(), 1);
}

}  // namespace
}  // namespace qirstream
