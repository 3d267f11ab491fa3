#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

#include "Source/Platform/Autostart.h"
#include "Source/UI/GeneralPreferences.h"
#include "UiFakes.h"
#include "tests/common/qt/SignalRecorder.h"

using Corvane::GeneralPreferences;
using Names = std::vector<std::string>;
using Events = std::vector<unsigned int>;

namespace {

class UiGeneralPreferences : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const char* previous = std::getenv("XDG_CONFIG_HOME");
        if (previous != nullptr) {
            savedConfigHome = previous;
        }
        ::setenv("XDG_CONFIG_HOME", (folder.path() + "/config").toUtf8().constData(), 1);
        host = std::make_shared<UiTest::FakePreferencesHost>(folder.path().toStdString());
        preferences.Init(host, nullptr);
    }
    void TearDown() override {
        if (savedConfigHome.empty()) {
            ::unsetenv("XDG_CONFIG_HOME");
        } else {
            ::setenv("XDG_CONFIG_HOME", savedConfigHome.c_str(), 1);
        }
    }

    QTemporaryDir folder;
    std::string savedConfigHome;
    std::shared_ptr<UiTest::FakePreferencesHost> host;
    GeneralPreferences preferences;
};

struct StoredCase {
    const char* property;
    QVariant value;
    unsigned int event;
};

}  // namespace

TEST_F(UiGeneralPreferences, QmlWritesStoreReportOnceAndNotifyOnce) {
    const std::vector<StoredCase> cases = {
        {"startSyncAtStartup", true, 66},    {"syncStartupMode", 1, 69},       {"turnOnLightsAtStartup", true, 71},
        {"turnOffLightsAtShutdown", true, 72}, {"startupScene", 4, 73},        {"closeButtonTerminate", true, 75},
        {"razerEnabled", true, 79},          {"corsairEnabled", true, 80},     {"notificationsEnabled", false, 64},
        {"publicControlEnabled", true, 76},
    };
    for (const StoredCase& item : cases) {
        SCOPED_TRACE(item.property);
        host->events.clear();
        TestQt::SignalRecorder recorder(&preferences);
        ASSERT_TRUE(preferences.setProperty(item.property, item.value));
        ASSERT_TRUE(preferences.setProperty(item.property, item.value));
        EXPECT_EQ(preferences.property(item.property), item.value);
        EXPECT_EQ(host->events, Events{item.event});
        EXPECT_EQ(recorder.Names().size(), 1u);
    }
    EXPECT_EQ(host->configuration->GetAppConfig().GetStartupScene(), 4);
}

TEST_F(UiGeneralPreferences, ProgramChangesSendNoEventExceptTheLanguage) {
    preferences.SetStartSyncAtStartup(true, false);
    preferences.SetSelectedTrimeanSamples(0);
    EXPECT_TRUE(host->events.empty());
    EXPECT_EQ(preferences.property("selectedTrimeanSamples").toInt(), 0);

    preferences.SetLanguage(3);
    host->events.clear();
    TestQt::SignalRecorder recorder(&preferences);
    preferences.SetLanguage(3);
    EXPECT_TRUE(recorder.Names().empty());
    preferences.SetLanguage(1);
    EXPECT_EQ(host->events, Events{70});
}

TEST_F(UiGeneralPreferences, BackgroundLightingReadsAsZeroOrOne) {
    preferences.setProperty("gamesBackgroundLighting", 2);
    EXPECT_EQ(preferences.property("gamesBackgroundLighting").toInt(), 1);
    EXPECT_EQ(host->events, Events{67});
    preferences.setProperty("gamesBackgroundLighting", 5);
    EXPECT_EQ(host->events, Events{67}) << "still on: no change";

    host->lighting.reset();
    EXPECT_EQ(preferences.property("videoBackgroundLighting").toInt(), 0);
    preferences.setProperty("videoBackgroundLighting", 1);
    EXPECT_EQ(host->events, Events{67}) << "without a synchroniser writes are dropped";
}

TEST_F(UiGeneralPreferences, ForcedIntegrationReannouncesWithoutAnEvent) {
    TestQt::SignalRecorder recorder(&preferences);
    preferences.SetRazerEnabled(false, false, true);
    preferences.SetCorsairEnabled(false, false, false);
    EXPECT_EQ(recorder.Names(), Names{"RazerEnabledChanged"});
    EXPECT_TRUE(host->events.empty());
    preferences.SetCorsairAvailable(true);
    preferences.SetCorsairAvailable(true);
    EXPECT_EQ(recorder.Count("CorsairAvailableChanged"), 1u);
}

TEST_F(UiGeneralPreferences, LoginItemIsRewrittenOnEveryWrite) {
    preferences.setProperty("registerForStartup", true);
    EXPECT_TRUE(preferences.property("registerForStartup").toBool());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(Util::GetAutostartEntryPath())));
    TestQt::SignalRecorder recorder(&preferences);
    preferences.setProperty("registerForStartup", true);
    EXPECT_EQ(recorder.Names(), Names{"RegisterForStartupChanged"});
    EXPECT_EQ(host->events, (Events{63, 63}));
}

TEST_F(UiGeneralPreferences, ResetRestoresDefaultsButKeepsModeAndRemoteControl) {
    preferences.setProperty("registerForStartup", true);
    preferences.setProperty("syncStartupMode", 2);
    preferences.setProperty("publicControlEnabled", true);
    preferences.setProperty("startupScene", 7);
    preferences.SetLanguage(5);
    host->events.clear();

    TestQt::SignalRecorder recorder(&preferences);
    preferences.ResetToDefaults();
    EXPECT_EQ(preferences.GetLanguage(), -1);
    EXPECT_EQ(preferences.GetStartupScene(), -1);
    EXPECT_EQ(preferences.GetSyncStartupMode(), 2);
    EXPECT_TRUE(preferences.GetPublicControlEnabled());
    EXPECT_FALSE(preferences.GetRegisterForStartup());
    EXPECT_EQ(preferences.GetGamesBackgroundLighting(), 1);
    EXPECT_EQ(host->events, Events{63});
    EXPECT_EQ(recorder.Names(),
              (Names{"GamesBackgroundLightingChanged", "VideoBackgroundLightingChanged", "RegisterForStartupChanged",
                     "StartSyncAtStartupChanged", "TurnOnLightsAtStartupChanged", "TurnOffLightsAtShutdownChanged",
                     "StartupSceneChanged", "CloseButtonTerminateChanged", "RazerEnabledChanged",
                     "CorsairEnabledChanged", "SelectedTrimeanSamplesChanged", "LanguageChanged",
                     "NotificationsEnabledChanged"}));
}
