#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include "Source/UI/AppUtil.h"
#include "Source/UI/Settings.h"
#include "UiFakes.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/qt/SignalRecorder.h"

using Corvane::Settings;
using Events = std::vector<unsigned int>;

namespace {

Util::Display Display(const std::wstring& identifier, int index, int x, int width = 1920) {
    Util::Display display;
    display.name = L"Monitor " + identifier;
    display.identifier = identifier;
    display.displayId = static_cast<uint32_t>(100 + identifier.size() + static_cast<size_t>(identifier[0]));
    display.index = index;
    display.width = width;
    display.height = 1080;
    display.localRect = {0, 0, width, 1080};
    display.bounds = {x, 0, x + width, 1080};
    return display;
}

class UiDisplaySelection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(TestQt::EnsureGuiApplication());
        host = std::make_shared<UiTest::FakeSettingsHost>(folder.path().toStdString());
        context = std::make_unique<QQmlContext>(TestQt::SharedQmlEngine()->rootContext());
        host->displays = {Display(L"1-1-1", 0, 0), Display(L"2-2-2", 1, 1920), Display(L"3-3-3", 2, 3840)};
        settings.Init(host, context.get());
        settings.RefreshLists();
    }
    std::vector<std::wstring> Captured() {
        std::vector<std::wstring> ids;
        for (const Util::Display& display : host->capture->captured) {
            ids.push_back(display.identifier);
        }
        return ids;
    }
    std::vector<std::string> Preferred() {
        std::vector<std::string> ids;
        auto& list = host->configuration->GetAppConfig().GetPreferredMonitor();
        for (size_t i = 0; i < list.Size(); ++i) {
            ids.push_back(list[i].Get());
        }
        return ids;
    }
    void Choose(std::vector<int> indexes) {
        settings.setProperty("automaticDisplay", false);
        QMetaObject::invokeMethod(&settings, "selectDisplay", Q_ARG(int, 0), Q_ARG(bool, false), Q_ARG(bool, true));
        for (int index : indexes) {
            QMetaObject::invokeMethod(&settings, "selectDisplay", Q_ARG(int, index), Q_ARG(bool, true),
                                      Q_ARG(bool, true));
        }
    }

    QTemporaryDir folder;
    std::shared_ptr<UiTest::FakeSettingsHost> host;
    std::unique_ptr<QQmlContext> context;
    Settings settings;
};

}  // namespace

TEST_F(UiDisplaySelection, AutomaticCapturesThePrimaryAndListsEveryDisplay) {
    EXPECT_TRUE(settings.property("automaticDisplay").toBool());
    EXPECT_EQ(Captured(), std::vector<std::wstring>{L"1-1-1"});
    EXPECT_EQ(host->screenCount, 1);
    const QVariantList list = settings.property("displayList").toList();
    ASSERT_EQ(list.size(), 3);
    EXPECT_TRUE(list[0].toMap().value("primary").toBool());
    EXPECT_EQ(list[1].toMap().value("x").toInt(), 1920);
    EXPECT_EQ(list[2].toMap().value("desc").toString(), "Monitor 3-3-3");
}

TEST_F(UiDisplaySelection, SwitchingAutomaticOffKeepsOnlyThePrimary) {
    settings.setProperty("automaticDisplay", false);
    EXPECT_EQ(Preferred(), std::vector<std::string>{"1-1-1"});
    const QVariantList list = settings.property("displayList").toList();
    EXPECT_TRUE(list[0].toMap().value("selected").toBool());
    EXPECT_FALSE(list[1].toMap().value("selected").toBool());
}

TEST_F(UiDisplaySelection, SelectingTwiceKeepsTwoEntriesAndUserActionsEmitNoListChange) {
    settings.setProperty("automaticDisplay", false);
    TestQt::SignalRecorder recorder(&settings);
    settings.selectDisplay(1, true, true);
    settings.selectDisplay(1, true, true);
    EXPECT_EQ(Preferred(), (std::vector<std::string>{"1-1-1", "2-2-2", "2-2-2"}));
    EXPECT_EQ(recorder.Count("DisplayListChanged"), 0u);
    settings.selectDisplay(1, false, false);
    EXPECT_EQ(Preferred(), (std::vector<std::string>{"1-1-1", "2-2-2"}));
    EXPECT_EQ(recorder.Count("DisplayListChanged"), 1u);
    settings.selectDisplay(7, true, true);
    settings.selectDisplay(-1, true, true);
    EXPECT_EQ(Preferred().size(), 2u);
}

TEST_F(UiDisplaySelection, ChoiceSurvivesADisplayThatGoesAndComesBack) {
    Choose({2, 1});
    EXPECT_EQ(Captured(), (std::vector<std::wstring>{L"3-3-3", L"2-2-2"}));

    host->displays = {Display(L"1-1-1", 0, 0), Display(L"3-3-3", 1, 1920)};
    settings.UpdateDisplayList(true);
    EXPECT_TRUE(settings.GetAutomaticDisplay());
    EXPECT_EQ(Captured(), std::vector<std::wstring>{L"1-1-1"});
    EXPECT_EQ(Preferred(), (std::vector<std::string>{"3-3-3", "2-2-2"}));

    host->displays = {Display(L"1-1-1", 0, 0), Display(L"2-2-2", 1, 1920), Display(L"3-3-3", 2, 3840)};
    TestQt::SignalRecorder recorder(&settings);
    settings.UpdateDisplayList(true);
    EXPECT_FALSE(settings.GetAutomaticDisplay());
    EXPECT_EQ(Captured(), (std::vector<std::wstring>{L"3-3-3", L"2-2-2"}));
    EXPECT_EQ(Preferred(), (std::vector<std::string>{"3-3-3", "2-2-2"}));
    EXPECT_EQ(recorder.Count("DisplayListChanged"), 1u);
    EXPECT_EQ(host->screenCount, 2);
}

TEST_F(UiDisplaySelection, SwitchingAutomaticOnForgetsTheChoice) {
    Choose({1});
    host->events.clear();
    settings.setProperty("automaticDisplay", true);
    EXPECT_TRUE(Preferred().empty());
    EXPECT_EQ(host->events, Events{28});
    host->displays = {Display(L"1-1-1", 0, 0)};
    settings.UpdateDisplayList(true);
    host->displays = {Display(L"1-1-1", 0, 0), Display(L"2-2-2", 1, 1920)};
    settings.UpdateDisplayList(true);
    EXPECT_TRUE(settings.GetAutomaticDisplay());
}

TEST_F(UiDisplaySelection, MovingASecondaryDisplayLeavesTheCaptureAlone) {
    host->capture->captured = {Display(L"marker", 0, 0)};
    host->displays = {Display(L"1-1-1", 0, 0), Display(L"2-2-2", 1, 2560), Display(L"3-3-3", 2, 4480)};
    TestQt::SignalRecorder recorder(&settings);
    settings.UpdateDisplayList(true);
    EXPECT_EQ(Captured(), std::vector<std::wstring>{L"marker"});
    EXPECT_EQ(recorder.Count("DisplayListChanged"), 1u);
}

TEST_F(UiDisplaySelection, EmptyChoiceNeverLeavesTheScreenCountBehindTheCapturer) {
    settings.setProperty("automaticDisplay", false);
    settings.selectDisplay(0, false, true);
    EXPECT_TRUE(Preferred().empty());
    EXPECT_EQ(Captured(), std::vector<std::wstring>{L"1-1-1"});
    EXPECT_EQ(host->screenCount, 1);
}

TEST_F(UiDisplaySelection, TheDriversDisplayChangesAreFollowedUntilTheAppQuits) {
    host->events.clear();
    host->displays = {Display(L"2-2-2", 0, 0), Display(L"3-3-3", 1, 1920)};
    TestQt::SignalRecorder recorder(&settings);
    host->driver->NotifyDisplayChanged();
    EXPECT_EQ(settings.property("displayList").toList().size(), 2);
    EXPECT_EQ(Captured(), std::vector<std::wstring>{L"2-2-2"});
    EXPECT_EQ(host->events, (Events{27, 24}));
    EXPECT_EQ(recorder.Count("DisplayListChanged"), 1u);

    emit Corvane::AppUtil::Instance().AppIsAboutToQuit();
    host->displays = {Display(L"1-1-1", 0, 0)};
    host->driver->NotifyDisplayChanged();
    EXPECT_EQ(settings.property("displayList").toList().size(), 2);
    EXPECT_EQ(Captured(), std::vector<std::wstring>{L"2-2-2"});
    EXPECT_EQ(host->events, (Events{27, 24}));
    EXPECT_EQ(recorder.Count("DisplayListChanged"), 1u);

    // A controller that is gone is not called back.
    QQmlContext goneContext(TestQt::SharedQmlEngine()->rootContext());
    auto gone = std::make_unique<Settings>();
    gone->Init(host, &goneContext);
    gone.reset();
    host->driver->NotifyDisplayChanged();
}

TEST_F(UiDisplaySelection, NoDisplayFound) {
    host->displays.clear();
    TestQt::SignalRecorder recorder(&settings);
    settings.UpdateDisplayList(true);
    EXPECT_EQ(recorder.Count("DisplayListChanged"), 0u);
    ASSERT_EQ(host->capture->captured.size(), 1u);
    EXPECT_TRUE(host->capture->captured[0].identifier.empty());
}
