#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Config/SecureConfiguration.h"
#include "Source/UI/AppAnalyticsProperties.h"
#include "Source/ScreenCapture/IMultiScreenCapturer.h"
#include "common/app/OnlinePeerFixture.h"
#include "common/app/TrackerFakes.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

using corvane::test::OnlinePeerTest;
using corvane::test::ScratchFolder;
using namespace std::chrono_literals;

// A screen capturer that captures two displays, the first to the left of the main one.
class TwoCapturedDisplays : public ScreenCapture::IMultiScreenCapturer {
public:
    ScreenCapture::CaptureError SetDisplays(const std::vector<Util::Display>&) override { return ScreenCapture::None; }
    ScreenCapture::CaptureError Capture(const Util::TRect<int>&) override { return ScreenCapture::None; }
    bool IsAsync() override { return false; }
    void Start(const std::int64_t&, const Util::TRect<int>&, ScreenCapture::CaptureErrorCallback) override {}
    void Stop() override {}
    std::shared_ptr<Graphics::IBitmap> CapturePrivate(int&, const Util::TRect<int>&) override { return {}; }
    void SetZone(const Util::TRect<int>&) override {}
    void SetInterval(const std::int64_t&) override {}
    void AddSink(const std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink>&) override {}
    void RemoveSink(const std::shared_ptr<ScreenCapture::IMultiScreenCaptureSink>&) override {}
    void GetDisplays(std::vector<Util::Display>& displays) override {
        Util::Display left;
        left.name = L"Left Monitor";
        left.width = 2560;
        left.height = 1440;
        left.bounds = {-2560, 0, 0, 1440};
        Util::Display main;
        main.name = L"Main";
        main.width = 1920;
        main.height = 1080;
        main.bounds = {0, 0, 1920, 1080};
        displays = {left, main};
    }
};

class AppAnalyticsPropertiesTest : public OnlinePeerTest {
protected:
    void SetUp() override {
        OnlinePeerTest::SetUp();
        if (HasFatalFailure()) return;
        configuration = Corvane::Config::CreateDefaultConfiguration(scratch / "config");
        secure = Corvane::Config::CreateSecureConfiguration();
    }

    std::unique_ptr<Analytics::AnalyticsClient> MakeClient(const std::shared_ptr<Corvane::AppAnalyticsProperties>& properties) {
        Analytics::AnalyticsSettings settings;
        settings.ingestionHost = "127.0.0.1:" + std::to_string(peer->HttpsPort());
        settings.apiKey = "0123456789abcdef0123456789abcdef";
        settings.roots = {ScratchFolder::read(pki + "/root-p256.pem")};
        settings.commonName = "localhost";
        return std::make_unique<Analytics::AnalyticsClient>(properties->MakeHost(), true,
                                                            Analytics::AnalyticsIdentity{"linux", "12", "English"},
                                                            settings, "2.5.0.7");
    }

    // The user properties of the first event of the first post that carries `type`.
    rapidjson::Document UserPropertiesOf(const std::string& type) {
        for (size_t posts = 1; posts <= 4; ++posts) {
            if (!peer->WaitForRequests("/2/httpapi", posts, 10s)) break;
            for (const std::string& body : peer->AnalyticsBodies(true)) {
                rapidjson::Document document;
                document.Parse(body.c_str());
                for (const auto& event : document["events"].GetArray()) {
                    if (type != event["event_type"].GetString()) continue;
                    rapidjson::StringBuffer buffer;
                    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
                    event["user_properties"].Accept(writer);
                    rapidjson::Document properties;
                    properties.Parse(buffer.GetString());
                    return properties;
                }
            }
        }
        ADD_FAILURE() << "no " << type << " event was posted";
        return rapidjson::Document();
    }

    static std::vector<std::string> Names(const rapidjson::Document& object) {
        std::vector<std::string> names;
        if (!object.IsObject()) return names;
        for (const auto& member : object.GetObject()) names.emplace_back(member.name.GetString());
        return names;
    }

    std::shared_ptr<Corvane::Config::Configuration> configuration;
    std::shared_ptr<Corvane::Config::SecureConfiguration> secure;
};

}  // namespace

TEST_F(AppAnalyticsPropertiesTest, ApplicationStartedCarriesTheSettingsInTheirTableOrder) {
    configuration->GetAppConfig().SetStartupScene(-1);
    configuration->GetCoreConfig().GetAppMode().GetGames().SetWithAudio(true);
    auto properties = std::make_shared<Corvane::AppAnalyticsProperties>(std::weak_ptr<Core::ICoreAccess>(), configuration, secure);
    auto client = MakeClient(properties);
    client->TrackEvent(0);  // application_started

    const rapidjson::Document sent = UserPropertiesOf("application_started");
    std::vector<std::string> names = Names(sent);
    const auto firstSetting = std::find(names.begin(), names.end(), "screen_detect_enabled");
    ASSERT_NE(firstSetting, names.end());
    // The device group comes first; without the core services nothing that needs them is sent
    // (the selected area's brightness, the capture devices, the AI adapter and intensity).
    EXPECT_EQ(std::vector<std::string>(names.begin(), firstSetting).back(), "os_version");
    EXPECT_EQ(std::vector<std::string>(firstSetting, names.end()),
              (std::vector<std::string>{"screen_detect_enabled", "games_preset", "music_preset", "video_preset",
                                        "games_audio_enabled", "video_audio_enabled", "music_palette",
                                        "performance_mode", "system_startup_enabled", "notifications_enabled",
                                        "razer_enabled", "corsair_enabled", "system_auto_start_sync_enabled",
                                        "system_auto_start_sync_mode", "sync_delay", "games_background_lighting",
                                        "video_background_lighting", "app_language",
                                        "messages_products_and_services_enabled",
                                        "messages_tips_and_recommendations_enabled", "gameprefs_auto_add_enabled",
                                        "gameprefs_num_autostart", "gameprefs_num_list",
                                        "audioprefs_light_channel_count", "audio_device_detect_enabled",
                                        "system_turn_off_light_at_shutdown", "system_turn_on_light_at_startup",
                                        "system_startup_scene", "beta_user", "close_button_terminate",
                                        "public_control_enabled", "ai_detect_game_events_enabled"}));
    EXPECT_STREQ(sent["product"].GetString(), "Corvane");
    EXPECT_STREQ(sent["games_audio_enabled"].GetString(), "true");
    EXPECT_STREQ(sent["system_startup_scene"].GetString(), "previousState");
    EXPECT_TRUE(sent["public_control_enabled"].IsBool());
    EXPECT_TRUE(sent["memory_size"].IsInt64());
    EXPECT_GT(sent["memory_size"].GetInt64(), 0);
    EXPECT_EQ(sent["gameprefs_num_list"].GetInt64(), 0);
}

TEST_F(AppAnalyticsPropertiesTest, CapturedDisplaysAreListedWithSignedPositions) {
    auto access = std::make_shared<corvane::test::FakeCoreAccess>();
    access->capturer = std::make_shared<TwoCapturedDisplays>();
    auto properties = std::make_shared<Corvane::AppAnalyticsProperties>(access, configuration, secure);
    auto client = MakeClient(properties);
    client->TrackEvent(1);   // carries the device group refreshed at construction
    client->TrackEvent(24);  // screen_select

    const rapidjson::Document sent = UserPropertiesOf("screen_select");
    EXPECT_EQ(Names(sent), (std::vector<std::string>{"screen_resolution", "screen_name", "num_selected_screen"}));
    EXPECT_STREQ(sent["screen_resolution"].GetString(), "(2560x1440/-2560,0), (1920x1080/0,0)");
    EXPECT_STREQ(sent["screen_name"].GetString(), "Left Monitor, Main");
    EXPECT_EQ(sent["num_selected_screen"].GetInt64(), 2);
}

TEST_F(AppAnalyticsPropertiesTest, DeviceIdIsKeptInTheSecureFileAndCrashReportsFollowTheVersion) {
    auto properties = std::make_shared<Corvane::AppAnalyticsProperties>(std::weak_ptr<Core::ICoreAccess>(), configuration, secure);
    const Analytics::AnalyticsHost host = properties->MakeHost();
    EXPECT_EQ(host.loadDeviceId(), "");
    host.storeDeviceId("0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    EXPECT_EQ(secure->GetAnalyticsId3(), "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    // Saved at once: a fresh load of the file has it.
    auto reloaded = Corvane::Config::CreateSecureConfiguration();
    reloaded->Load();
    EXPECT_EQ(reloaded->GetAnalyticsId3(), "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    EXPECT_EQ(host.loadDeviceId(), "0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0");
    // A configuration that was never loaded holds no version: the same as this one.
    EXPECT_TRUE(host.previousRunSameVersion());

    // The host holds the properties weakly: once they are gone it answers with nothing.
    properties.reset();
    EXPECT_EQ(host.loadDeviceId(), "");
    EXPECT_EQ(host.activeBridgeId(), "");
}
