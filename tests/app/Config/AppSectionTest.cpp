#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ConfigTestSupport.h"
#include "Source/Config/DefaultConfiguration.h"

namespace {

using namespace Core::Config;
using namespace Corvane::Config;
using corvane::test::CompactTextOf;
using corvane::test::ReadInto;
using corvane::test::TextOf;

class AppSection : public corvane::test::ConfigTest {
protected:
    AppConfig app = CreateDefaultAppConfig();
    void SetUp() override { ConfigurationChanged = false; }
};

TEST_F(AppSection, StartsWithTheBuiltInDefaults) {
    EXPECT_EQ(app.GetSyncStartupMode(), 3u);
    EXPECT_EQ(app.GetLastSyncMode(), 2u);
    EXPECT_EQ(app.GetStartupScene(), -1);
    EXPECT_EQ(app.GetLanguage(), -1);
    EXPECT_EQ(app.GetAppScale(), 1.0f);
    EXPECT_EQ(app.GetPublicControlPort(), 24851u);
    EXPECT_EQ(app.GetAppPos().GetX(), INT_MIN);
    EXPECT_EQ(app.GetAppPos().GetY(), INT_MIN);
    EXPECT_EQ(CompactTextOf(app.GetPollingInterval()), "[61,31,16]");
    EXPECT_EQ(app.GetAI().GetExplosions()[1].GetAlpha_AB(), 1.0f);
    EXPECT_EQ(app.GetAI().GetExplosions()[1].GetInclusionAreaThreshold(), 0.41f);
    EXPECT_EQ(app.GetAI().GetExplosions()[0].GetAlternateAreas()[1].GetQirArea().GetX0(), -1.0f);
    EXPECT_EQ(app.GetAI().GetExplosions()[0].GetAreas()[1].GetQirArea().GetX0(), -0.5f);
}

TEST_F(AppSection, SettersClampThroughTheirValidators) {
    struct IntCase {
        void (AppConfig::*set)(const int&);
        const int& (PrivateAppConfig::*get)() const;
        int proposed, stored;
    };
    for (const IntCase& c : std::vector<IntCase>{{&AppConfig::SetLanguage, &PrivateAppConfig::GetLanguage, 25, 18},
                                                 {&AppConfig::SetLanguage, &PrivateAppConfig::GetLanguage, -7, -1},
                                                 {&AppConfig::SetStartupScene, &PrivateAppConfig::GetStartupScene, 12, 9}}) {
        (app.*c.set)(c.proposed);
        EXPECT_EQ((app.*c.get)(), c.stored) << c.proposed;
    }
    app.SetSyncStartupMode(9u);
    EXPECT_EQ(app.GetSyncStartupMode(), 3u);
    app.SetSyncStartupMode(4294967295u);
    EXPECT_EQ(app.GetSyncStartupMode(), 0u);
    app.SetLastSyncMode(3u);
    EXPECT_EQ(app.GetLastSyncMode(), 2u);
    app.SetAppScale(0.5f);
    EXPECT_EQ(app.GetAppScale(), 0.67f);
    app.SetAppScale(3.5f);
    EXPECT_EQ(app.GetAppScale(), 2.0f);

    ConfigurationChanged = false;
    app.SetShowSplash(500u);
    EXPECT_EQ(app.GetShowSplash(), 3000u);
    app.SetAgreement(false);
    EXPECT_FALSE(ConfigurationChanged);
    app.SetAgreement(true);
    EXPECT_TRUE(ConfigurationChanged);
}

TEST_F(AppSection, ReadsMembersOfTheirOwnKindOnly) {
    ReadInto(app, R"({"Reconnect": 1000, "PollingInterval": [10, 10, 10], "AppScale": 2, "Language": "de",
                      "PublicControlPort": -1, "StartupScene": 4})");
    EXPECT_EQ(app.GetReconnect(), 30000u);
    EXPECT_EQ(CompactTextOf(app.GetPollingInterval()), "[61,31,16]");
    EXPECT_EQ(app.GetAppScale(), 1.0f);
    EXPECT_EQ(app.GetLanguage(), -1);
    EXPECT_EQ(app.GetPublicControlPort(), 24851u);
    EXPECT_EQ(app.GetStartupScene(), 4);
    ReadInto(app, R"({"AppScale": 2.0, "PollingInterval": [5]})");
    EXPECT_EQ(app.GetAppScale(), 2.0f);
    EXPECT_EQ(CompactTextOf(app.GetPollingInterval()), "[61,31,16]");
    ReadInto(app, R"({"AppScale": 5.5})");
    EXPECT_EQ(app.GetAppScale(), 2.0f);
}

TEST_F(AppSection, StartUpSyncWinsOverSwitchingTheLightsOn) {
    ReadInto(app, R"({"StartSyncAtStartup": true, "TurnOnLightsAtStartup": true})");
    ConfigurationChanged = false;
    ReadInto(app, R"({"StartSyncAtStartup": true, "TurnOnLightsAtStartup": true})");
    EXPECT_TRUE(app.GetStartSyncAtStartup());
    EXPECT_FALSE(app.GetTurnOnLightsAtStartup());
    EXPECT_TRUE(ConfigurationChanged);
}

TEST_F(AppSection, AMonitorListOfOneEmptyNameIsEmptied) {
    struct Case {
        const char* json;
        const char* expected;
    };
    for (const Case& c : std::vector<Case>{
             {R"([""])", "[]"}, {R"(["", "a"])", R"(["","a"])"}, {R"(["a"])", R"(["a"])"}, {"[]", "[]"}}) {
        AppConfig fresh = CreateDefaultAppConfig();
        ReadInto(fresh, std::string(R"({"PreferredMonitor": )") + c.json + "}");
        EXPECT_EQ(CompactTextOf(fresh.GetPreferredMonitor()), c.expected) << c.json;
    }
}

TEST_F(AppSection, WritesItsMembersInKeyOrder) {
    const JsonDocument document = corvane::test::Json(TextOf(app));
    std::vector<std::string> names;
    for (const auto& member : document.GetObject()) {
        names.emplace_back(member.name.GetString());
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "AI", "Agreement", "AppPos", "AppScale", "AutoAddGamesToSync", "AutoStartCorvaneSuggestion",
                         "AutoStartSuggestion", "BetaUser", "CloseButtonTerminate", "CorsairIntegration",
                         "DeveloperMode", "Feedback", "Language", "LastSyncGame", "LastSyncMode", "NotificationEnabled",
                         "NotificationHistory", "PollingInterval", "PreferredMonitor", "ProductsAndServicesEnabled",
                         "PublicControlEnabled", "PublicControlPort", "RazerIntegration", "Reconnect",
                         "SceneSequences", "Shortcuts", "ShowFirstTimeNotifTray", "ShowSplash", "StartSyncAtStartup",
                         "StartupScene", "SyncStartupMode", "TipsAndRecommendationsEnabled", "TrackingGames",
                         "TurnOffLightsAtShutdown", "TurnOnLightsAtStartup"}));
}

TEST_F(AppSection, PublicStartUpSettings) {
    const auto defaults = CreateDefaultPublicAppConfig();
    EXPECT_FALSE(defaults->GetStartSyncAtStartup());
    EXPECT_EQ(defaults->GetSyncStartupMode(), 3u);
    defaults->SetSyncStartupMode(6u);
    EXPECT_EQ(defaults->GetSyncStartupMode(), 3u);
    defaults->SetSyncStartupMode(4294967295u);
    EXPECT_EQ(defaults->GetSyncStartupMode(), 0u);

    app.SetStartSyncAtStartup(true);
    app.SetSyncStartupMode(2u);
    const auto copy = CreatePublicAppConfig(app);
    EXPECT_TRUE(copy->GetStartSyncAtStartup());
    EXPECT_EQ(copy->GetSyncStartupMode(), 2u);

    // Linked and not elevated (always so here): reads come from the copy, writes are dropped.
    auto linked = std::make_shared<PublicAppConfig>(false, 1u);
    app.SetPublicSettings(linked);
    EXPECT_FALSE(app.GetStartSyncAtStartup());
    EXPECT_EQ(app.GetSyncStartupMode(), 1u);
    ConfigurationChanged = false;
    app.SetStartSyncAtStartup(true);
    app.ResetSyncStartupMode();
    EXPECT_FALSE(linked->GetStartSyncAtStartup());
    EXPECT_EQ(linked->GetSyncStartupMode(), 1u);
    EXPECT_FALSE(ConfigurationChanged);
    const auto clone = app.Clone();
    EXPECT_EQ(dynamic_cast<AppConfig&>(*clone).GetPublicSettings(), linked);
}

TEST_F(AppSection, TrackedGamesClampAndReadAsRecords) {
    TrackingGame game;
    game.SetPreset(7u);
    EXPECT_EQ(game.GetPreset(), 3u);
    game.SetPreset(4294967295u);
    EXPECT_EQ(game.GetPreset(), 0u);
    game.SetAISelectedAdapter(2147483648u);
    EXPECT_EQ(game.GetAISelectedAdapter(), 0u);
    game.SetAISelectedAdapter(5u);
    EXPECT_EQ(game.GetAISelectedAdapter(), 5u);
    game.SetAIEffectIntensity(2u);
    EXPECT_EQ(game.GetAIEffectIntensity(), 1u);

    for (const char* preset : {R"("2")", "-1", "2.5"}) {
        TrackingGame read("p", "", 1u, "Games Default", true, true, "", "", "", false, 0u, 0u);
        read.SetPreset(2u);
        ReadInto(read, std::string(R"({"Preset": )") + preset + "}");
        EXPECT_EQ(read.GetPreset(), 1u) << preset;
    }

    const TrackingGame full("/usr/bin/game", "target", 2u, "MMORPG", true, false, "name", "Title", "area", true, 3u, 1u);
    TrackingGame back;
    ReadInto(back, TextOf(full));
    EXPECT_EQ(TextOf(back), TextOf(full));
    const std::string compact = CompactTextOf(full);
    EXPECT_EQ(compact.find("\"AIDetectGameEventsEnabled\""), 1u);
    EXPECT_EQ(compact.rfind("\"SandboxTarget\""), compact.size() - std::string(R"("SandboxTarget":"target"})").size());

    auto& games = app.GetTrackingGames();
    ReadInto(games, R"([{"Path": "a", "Enabled": true}, {"Path": "b"}, {"Path": "c", "Enabled": true}])");
    ASSERT_EQ(games.Size(), 3u);
    EXPECT_FALSE(games[1].GetEnabled());
    EXPECT_EQ(games[2].GetPath(), "c");
    ReadInto(games, "[]");
    EXPECT_EQ(games.Size(), 0u);
    ReadInto(games, "null");
    ASSERT_EQ(games.Size(), 1u);
    EXPECT_EQ(games[0].GetPath(), "");
}

TEST_F(AppSection, MessageRecordsNeedAnIdentifier) {
    auto& history = app.GetNotificationHistory();
    ReadInto(history, R"([{"Id": "a1", "Read": true}, {"Id": "b2"}])");
    ASSERT_EQ(history.Size(), 2u);
    EXPECT_TRUE(history[0].GetRead());
    EXPECT_FALSE(history[1].GetRead());
    EXPECT_FALSE(history[1].GetDismiss());

    // A record without an identifier is dropped; the user's other records stay.
    ReadInto(history, R"([{"Id": "a1", "Dismiss": true}, {"Read": true}, "text", {"Id": "c3"}])");
    ASSERT_EQ(history.Size(), 2u);
    EXPECT_EQ(history[0].GetId(), "a1");
    EXPECT_TRUE(history[0].GetDismiss());
    EXPECT_EQ(history[1].GetId(), "c3");

    ReadInto(history, R"([{"Id": ""}])");
    EXPECT_EQ(history.Size(), 0u);
    ReadInto(history, R"({"Id": "a1"})");
    ASSERT_EQ(history.Size(), 1u);
    EXPECT_EQ(CompactTextOf(history[0]), R"({"Dismiss":false,"Id":"a1","NotificationShown":false,"Read":false})");
}

TEST_F(AppSection, AnObjectWhereALayoutListIsExpectedReadsIntoTheFirstLayoutOnly) {
    CoreConfig core = CreateDefaultCoreConfig();
    ReadInto(core.GetCaptureOptions(), R"({"Areas": []})");
    ASSERT_EQ(core.GetCaptureOptions().Size(), 8u);
    EXPECT_EQ(core.GetCaptureOptions()[0].GetAreas().Size(), 14u);
    EXPECT_EQ(core.GetCaptureOptions()[7].GetName(), "MMORPG");
}

}  // namespace
