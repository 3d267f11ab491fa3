#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include "Source/UI/Settings.h"
#include "UiFakes.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/qt/SignalRecorder.h"

using Corvane::Settings;
using Names = std::vector<std::string>;
using Events = std::vector<unsigned int>;

namespace {

class UiSettings : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        host = std::make_shared<UiTest::FakeSettingsHost>(folder.path().toStdString());
        context = std::make_unique<QQmlContext>(TestQt::SharedQmlEngine()->rootContext());
        settings.Init(host, context.get());
    }
    QList<QObject*> Adapters() {
        return context.get()->contextProperty("modelAdapterList").value<QList<QObject*>>();
    }

    QTemporaryDir folder;
    std::shared_ptr<UiTest::FakeSettingsHost> host;
    std::unique_ptr<QQmlContext> context;
    Settings settings;
};

}  // namespace

TEST_F(UiSettings, PublishesItselfAndTheGeneralPreferences) {
    EXPECT_EQ(context.get()->contextProperty("settings").value<QObject*>(), &settings);
    EXPECT_NE(context.get()->contextProperty("generalPreferences").value<QObject*>(), nullptr);
}

TEST_F(UiSettings, QmlWritesReportTheirEventsOnlyOnChanges) {
    TestQt::SignalRecorder recorder(&settings);
    settings.setProperty("syncDelay", 0);
    settings.setProperty("syncDelay", 12);
    settings.setProperty("syncDelay", 12);
    settings.setProperty("betaUser", true);
    settings.setProperty("tipsAndRecommendationsEnabled", !settings.GetTipsAndRecommendationsEnabled());
    settings.setProperty("aiEffectIntensity", 3u);
    settings.SetAutoAddGames(!settings.GetAutoAddGames());
    EXPECT_EQ(host->events, (Events{61, 74, 82, 92, 87}));
    EXPECT_EQ(host->syncDelays, std::vector<int>{12});
    EXPECT_EQ(host->configuration->GetCoreConfig().GetSyncDelay(), 12u);
    EXPECT_EQ(recorder.Count("SyncDelayChanged"), 1u);

    recorder.Clear();
    settings.setProperty("lastFeedbackSentTime", "12/01/26");
    settings.setProperty("lastFeedbackSentTime", "12/01/26");
    EXPECT_EQ(recorder.Count("LastFeedbackSentTimeChanged"), 2u);
}

TEST_F(UiSettings, AdapterSelectionIsARowOfTheList) {
    EXPECT_EQ(settings.property("aiSelectedAdapter").toUInt(), 0u) << "no list yet";
    TestQt::SignalRecorder recorder(&settings);
    settings.UpdateAdapterList();
    EXPECT_EQ(recorder.Count("AISelectedAdapterChanged"), 0u) << "the first list never announces";
    ASSERT_EQ(Adapters().size(), 3);
    EXPECT_EQ(Adapters()[2]->property("name").toString(), "CPU and GPU");

    settings.setProperty("aiSelectedAdapter", 2u);
    EXPECT_EQ(host->configuration->GetAppConfig().GetAI().GetPreferedAdapter(), 2u);
    EXPECT_EQ(settings.property("aiSelectedAdapter").toUInt(), 2u);
    settings.setProperty("aiSelectedAdapter", 7u);
    EXPECT_EQ(host->configuration->GetAppConfig().GetAI().GetPreferedAdapter(), 2u) << "rows outside are ignored";

    settings.UpdateAdapterList();
    EXPECT_EQ(recorder.Count("AISelectedAdapterChanged"), 1u) << "an unchanged list says nothing";

    host->configuration->GetAppConfig().GetAI().SetPreferedAdapter(3);
    EXPECT_EQ(settings.property("aiSelectedAdapter").toUInt(), 0u);
    host->adapters->push_back({3, "Other"});
    settings.UpdateAdapterList();
    EXPECT_EQ(recorder.Count("AISelectedAdapterChanged"), 2u);
    EXPECT_EQ(settings.property("aiSelectedAdapter").toUInt(), 3u);
}

TEST_F(UiSettings, RefreshTakesTheStoredSyncDelay) {
    host->configuration->GetCoreConfig().SetSyncDelay(5);
    TestQt::SignalRecorder recorder(&settings);
    settings.RefreshLists();
    EXPECT_EQ(settings.property("syncDelay").toInt(), 5);
    EXPECT_EQ(recorder.Count("SyncDelayChanged"), 1u);
}

TEST_F(UiSettings, ResetAnnouncesTheScaleOnlyWhenItChanged) {
    settings.UpdateAdapterList();
    settings.setProperty("syncDelay", 3);
    host->events.clear();
    TestQt::SignalRecorder recorder(&settings);
    settings.ResetToDefaults();
    EXPECT_EQ(settings.GetSyncDelay(), 0);
    EXPECT_EQ(recorder.Count("AppScaleChanged"), 0u);
    EXPECT_TRUE(host->resetScales.empty());
    for (const char* name : {"TipsAndRecommendationsEnabledChanged", "ProductsAndServicesEnabledChanged",
                             "AutoAddGamesChanged", "BetaUserChanged", "AIDetectGameEventsEnabledChanged"}) {
        EXPECT_EQ(recorder.Count(name), 1u) << name;
    }

    settings.setProperty("appScale", 1.5f);
    recorder.Clear();
    settings.ResetToDefaults();
    EXPECT_EQ(recorder.Count("AppScaleChanged"), 1u);
    ASSERT_EQ(host->resetScales.size(), 1u);
    EXPECT_FLOAT_EQ(host->resetScales[0], settings.GetAppScale());
}
