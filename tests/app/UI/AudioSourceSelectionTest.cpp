#include <gtest/gtest.h>

#include <QPointer>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include "Source/Config/Configuration.h"
#include "Source/UI/Settings.h"
#include "UiFakes.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/qt/SignalRecorder.h"

using Corvane::AudioSource;
using Corvane::Settings;
using Events = std::vector<unsigned int>;

namespace {

AudioSource System(const std::wstring& uid, bool isDefault, bool isOutput) {
    return AudioSource{L"", uid, "", isDefault, isOutput, false};
}

AudioSource App(const std::wstring& name) {
    return AudioSource{name, L"org." + name, "image://Icon/" + std::string(name.begin(), name.end()), false, true,
                       true};
}

class UiAudioSourceSelection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        host = std::make_shared<UiTest::FakeSettingsHost>(folder.path().toStdString());
        host->audioService->sources = {System(L"output", true, true), System(L"input", false, false), App(L"Beta"),
                                       App(L"Delta")};
        context = std::make_unique<QQmlContext>(TestQt::SharedQmlEngine()->rootContext());
        settings.Init(host, context.get());
    }
    std::shared_ptr<Corvane::IAudioSourceSink> Sink() { return host->audioService->sink.lock(); }
    QStringList Titles() {
        QStringList titles;
        for (QObject* row : context->contextProperty("modelAudioDevicesList").value<QList<QObject*>>()) {
            titles.append(row->property("title").toString());
        }
        return titles;
    }
    Corvane::Config::Configuration& Config() { return *host->configuration; }

    QTemporaryDir folder;
    std::shared_ptr<UiTest::FakeSettingsHost> host;
    std::unique_ptr<QQmlContext> context;
    Settings settings;
};

}  // namespace

TEST_F(UiAudioSourceSelection, ListsTheSourcesWithTheirTitles) {
    settings.RefreshLists();
    EXPECT_EQ(Titles(), (QStringList{"L-Default system output", "L-Default system input", "Beta", "Delta"}));
    const auto rows = context->contextProperty("modelAudioDevicesList").value<QList<QObject*>>();
    EXPECT_EQ(rows[0]->property("icon").toString(), "../Images/DailyUI/ICO_speaker.png");
    EXPECT_EQ(rows[1]->property("icon").toString(), "../Images/DailyUI/ICO_micro.png");
    EXPECT_EQ(rows[2]->property("icon").toString(), "image://Icon/Beta");
    EXPECT_EQ(settings.property("selectedAudioDevice").toInt(), 0);
}

TEST_F(UiAudioSourceSelection, ChoosingAnApplicationAndBackToAutomatic) {
    settings.RefreshLists();
    Config().GetCoreConfig().SetAutomaticAudioDevice(true);
    settings.setProperty("selectedAudioDevice", 2);
    EXPECT_EQ(host->events, (Events{95, 94}));
    EXPECT_FALSE(Config().GetCoreConfig().GetAutomaticAudioDevice());
    EXPECT_EQ(Config().GetCoreConfig().GetPreferredAudioDevice(), "org.Beta");
    EXPECT_EQ(host->audioCapture->chosen.back(), L"org.Beta");

    host->events.clear();
    settings.setProperty("selectedAudioDevice", 9);
    EXPECT_EQ(settings.GetSelectedAudioDevice(), 2) << "rows beyond the list change nothing";
    settings.setProperty("selectedAudioDevice", 0);
    EXPECT_EQ(host->events, Events{95});
    EXPECT_TRUE(Config().GetCoreConfig().GetPreferredAudioDevice().empty());
    EXPECT_EQ(host->audioCapture->chosen.back(), L"output");
}

TEST_F(UiAudioSourceSelection, ChosenApplicationQuitsAndComesBack) {
    settings.RefreshLists();
    settings.setProperty("selectedAudioDevice", 3);
    host->events.clear();
    Sink()->OnAudioDeviceRemoved(App(L"Delta"));
    EXPECT_EQ(settings.GetSelectedAudioDevice(), 0);
    EXPECT_EQ(Config().GetCoreConfig().GetPreferredAudioDevice(), "org.Delta");
    Sink()->OnAudioDeviceAdded(App(L"Delta"));
    EXPECT_EQ(settings.GetSelectedAudioDevice(), 3);
    EXPECT_TRUE(host->events.empty());
}

TEST_F(UiAudioSourceSelection, InsertionsAndRemovalsKeepTheSameSourceSelected) {
    settings.RefreshLists();
    settings.setProperty("selectedAudioDevice", 3);  // Delta
    TestQt::SignalRecorder recorder(&settings);
    Sink()->OnAudioDeviceAdded(App(L"Alpha"));
    EXPECT_EQ(Titles()[2], "Alpha");
    EXPECT_EQ(settings.GetSelectedAudioDevice(), 4);
    Sink()->OnAudioDeviceAdded(App(L"Zulu"));
    EXPECT_EQ(settings.GetSelectedAudioDevice(), 4);

    QPointer<QObject> removedRow = context->contextProperty("modelAudioDevicesList").value<QList<QObject*>>()[2];
    Sink()->OnAudioDeviceRemoved(App(L"Alpha"));
    EXPECT_EQ(settings.GetSelectedAudioDevice(), 3);
    EXPECT_EQ(host->audioCapture->chosen.back(), L"org.Delta");
    Sink()->OnAudioDeviceRemoved(App(L"Zulu"));
    EXPECT_EQ(settings.GetSelectedAudioDevice(), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(removedRow.isNull()) << "removed rows are not kept for the whole session";
}

TEST_F(UiAudioSourceSelection, UnpluggedInputFallsBackToAutomaticAndReturnsAfterTheSystemEntries) {
    settings.RefreshLists();
    settings.setProperty("selectedAudioDevice", 1);
    Sink()->OnAudioDeviceRemoved(System(L"input", false, false));
    EXPECT_EQ(settings.GetSelectedAudioDevice(), 0);
    Sink()->OnAudioDeviceAdded(System(L"input", false, false));
    EXPECT_EQ(Titles()[1], "L-Default system input");
    EXPECT_EQ(settings.GetSelectedAudioDevice(), 1) << "the remembered input is back";
}

TEST_F(UiAudioSourceSelection, RenamedSourceUpdatesItsRowAndDefaultChangesOnlyTheFlag) {
    settings.RefreshLists();
    AudioSource renamed = App(L"Beta");
    renamed.name = L"Beta Player";
    Sink()->OnAudioDeviceChanged(renamed, 1);
    EXPECT_EQ(Titles()[2], "Beta");
    Sink()->OnAudioDeviceChanged(renamed, 0);
    EXPECT_EQ(Titles()[2], "Beta Player");

    Sink()->OnDefaultAudioDeviceChanged(System(L"input", true, false));
    settings.setProperty("selectedAudioDevice", 2);
    settings.setProperty("selectedAudioDevice", 0);
    EXPECT_EQ(host->audioCapture->chosen.back(), L"input");
}

TEST_F(UiAudioSourceSelection, StoredChoiceIsRestoredAtStart) {
    Config().GetCoreConfig().SetPreferredAudioDevice("org.Delta");
    settings.RefreshLists();
    EXPECT_EQ(settings.GetSelectedAudioDevice(), 3);
    EXPECT_TRUE(host->events.empty());
}
