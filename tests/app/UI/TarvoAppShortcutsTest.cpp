#include "AppControlsRig.h"

#include "tests/common/display/XvfbDisplay.h"
#include "tests/common/qt/QtThreadHandOffs.h"

#include <QObject>

#include <cmath>

namespace Corvane::test {
namespace {

// Key codes as the keyboard hook reports them (virtual key + 1).
constexpr uint32_t kShift = 57;
constexpr uint32_t kControl = 60;
constexpr uint32_t kJ = 39;
constexpr uint32_t kK = 41;
constexpr uint32_t kG = 6;
constexpr uint32_t kV = 10;
constexpr uint32_t kL = 38;

class TarvoAppShortcutsTest : public AppControlsRig {
protected:
    void Bind(int shortcut, uint32_t key) {
        auto& keys = configuration->GetAppConfig().GetShortcuts()[static_cast<size_t>(shortcut)].GetKeys();
        keys[0].Set(kControl);
        keys[1].Set(kShift);
        keys[2].Set(key);
    }
    // The whole combination pressed and released, as the keyboard hook reports it.
    void Press(uint32_t key) {
        for (uint32_t code : {kControl, kShift, key}) app->OnKeyDown(-1, code);
        for (uint32_t code : {key, kShift, kControl}) app->OnKeyUp(-1, code);
    }
};

TEST_F(TarvoAppShortcutsTest, TheScreensGetNineTextsAlsoWhenNoShortcutHasKeys) {
    StartConnected();
    EXPECT_EQ(app->property("shortcuts").toStringList(), QStringList(9));
}

TEST_F(TarvoAppShortcutsTest, ModeShortcutsStartSwitchAndStopTheSession) {
    Bind(KeyboardShortcuts::GamesMode, kG);
    Bind(KeyboardShortcuts::VideoMode, kV);
    StartConnected();
    ASSERT_FALSE(app->GetStreaming());

    Press(kG);
    EXPECT_TRUE(app->GetStreaming());
    EXPECT_EQ(app->GetAppMode(), UIType::Games);

    Press(kV);  // another capture mode: the session goes on in it
    EXPECT_TRUE(app->GetStreaming());
    EXPECT_EQ(app->GetAppMode(), UIType::Video);

    Press(kV);  // its own mode: the session stops
    EXPECT_FALSE(app->GetStreaming());
    EXPECT_EQ(app->GetAppMode(), UIType::Video);
}

TEST_F(TarvoAppShortcutsTest, TheLightsShortcutSwitchesTheAreaOnlyWhileNoSessionRuns) {
    Bind(KeyboardShortcuts::ToggleLights, kL);
    Bind(KeyboardShortcuts::ToggleSync, kK);
    StartConnected();
    ASSERT_TRUE(SelectedArea().GetEnabled());

    Press(kL);
    EXPECT_FALSE(SelectedArea().GetEnabled());
    EXPECT_EQ(areaApi->OnRequests(), std::vector<bool>{false});

    Press(kK);  // starts the session in the last sync mode
    ASSERT_TRUE(app->GetStreaming());
    Press(kL);
    EXPECT_EQ(areaApi->OnRequests(), std::vector<bool>{false});
}

TEST_F(TarvoAppShortcutsTest, BrightnessStepsWhileASessionRunsChangeOnlyTheStreamingBrightness) {
    Bind(KeyboardShortcuts::BrightnessUp, kK);
    Bind(KeyboardShortcuts::ToggleSync, kG);
    StartConnected();
    Press(kG);
    ASSERT_TRUE(app->GetStreaming());
    const auto requestsBefore = areaApi->BrightnessRequests();
    SelectedArea().SetStreamingBrightness(3.95f);

    Press(kK);
    EXPECT_FLOAT_EQ(SelectedArea().GetStreamingBrightness(), 4.0f);  // at most 4
    EXPECT_FLOAT_EQ(SelectedArea().GetGroupBrightness(), 0.5f);
    EXPECT_EQ(areaApi->BrightnessRequests(), requestsBefore);
}

TEST_F(TarvoAppShortcutsTest, ShortcutsDoNothingWhileOneIsBeingRecorded) {
    Bind(KeyboardShortcuts::ToggleLights, kL);
    StartConnected();
    app->setProperty("capturing", KeyboardShortcuts::BrightnessDown);

    for (uint32_t code : {kControl, kShift, kL}) app->OnKeyDown(-1, code);
    EXPECT_TRUE(SelectedArea().GetEnabled());
    EXPECT_EQ(app->property("shortcuts").toStringList()[KeyboardShortcuts::BrightnessDown], "CONTROL+SHIFT+L");
    app->OnKeyUp(-1, kL);
    EXPECT_EQ(app->property("capturing").toInt(), -1);
    EXPECT_TRUE(app->property("captureBlocked").toBool());
    // The combination moved to the shortcut just recorded.
    EXPECT_EQ(app->property("shortcuts").toStringList()[KeyboardShortcuts::ToggleLights], "");
}

TEST_F(TarvoAppShortcutsTest, ClosingTheWindowEndsARecordingWithTheKeysPressedSoFar) {
    StartConnected();
    app->setProperty("capturing", KeyboardShortcuts::ResetCaptureArea);
    for (uint32_t code : {kControl, kShift}) app->OnKeyDown(-1, code);

    ASSERT_TRUE(QMetaObject::invokeMethod(app.get(), "OnClose", Qt::DirectConnection,
                                          Q_ARG(QQuickCloseEvent*, nullptr)));
    EXPECT_EQ(app->property("capturing").toInt(), -1);
    EXPECT_EQ(app->property("shortcuts").toStringList()[KeyboardShortcuts::ResetCaptureArea], "CONTROL+SHIFT");
    // Later keys no longer reach the recording.
    app->OnKeyDown(-1, kK);
    EXPECT_EQ(app->property("shortcuts").toStringList()[KeyboardShortcuts::ResetCaptureArea], "CONTROL+SHIFT");
}

TEST_F(TarvoAppShortcutsTest, OutOfRangeWritesFromTheScreensAreIgnored) {
    Bind(KeyboardShortcuts::ToggleLights, kL);
    StartConnected();
    const QStringList before = app->property("shortcuts").toStringList();

    app->setProperty("capturing", 9);
    app->setProperty("capturing", -7);
    app->setProperty("shortcuts", QStringList{"", ""});
    configuration->GetCoreConfig().SetTrimeanSamplesDefault(57);
    QMetaObject::invokeMethod(app.get(), "OnSelectedTrimeanSamplesChanged");

    EXPECT_EQ(app->property("capturing").toInt(), -1);
    EXPECT_EQ(app->property("shortcuts").toStringList(), before);
    EXPECT_EQ(before[KeyboardShortcuts::ToggleLights], "CONTROL+SHIFT+L");
}

// The shortcut road through the X server: XTEST key events, the keyboard hook, the application object.
class TarvoAppShortcutsXvfb : public AppControlsRig {
protected:
    void SetUp() override {
        if (TestQt::kQtHandOffsInvisibleToSanitizer) {
            GTEST_SKIP() << TestQt::kQtHandOffsSkipReason;
        }
        AppControlsRig::SetUp();
        ASSERT_TRUE(display.start()) << display.serverOutput();
        exported = std::make_unique<corvane::test::XvfbDisplay::ExportedDisplay>(display);
    }
    void TearDown() override {
        AppControlsRig::TearDown();
        exported.reset();
    }

    corvane::test::XvfbDisplay display;
    std::unique_ptr<corvane::test::XvfbDisplay::ExportedDisplay> exported;
};

TEST_F(TarvoAppShortcutsXvfb, ACombinationRecordedFromTheKeyboardTriggersItsShortcutOnce) {
    auto& down = configuration->GetAppConfig().GetShortcuts()[KeyboardShortcuts::BrightnessDown].GetKeys();
    down[0].Set(kControl);
    down[1].Set(kShift);
    down[2].Set(kJ);
    StartConnected();
    std::vector<float> shown;
    QObject::connect(&SelectedArea(), &AreaDataObject::GroupBrightnessChanged,
                     [&] { shown.push_back(SelectedArea().GetGroupBrightness()); });

    app->setProperty("capturing", KeyboardShortcuts::BrightnessUp);
    ASSERT_EQ(display.run({"xdotool", "key", "ctrl+shift+k"}), 0);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return app->property("capturing").toInt() == -1; }));
    EXPECT_EQ(app->property("shortcuts").toStringList()[KeyboardShortcuts::BrightnessUp], "CONTROL+SHIFT+K");
    EXPECT_TRUE(shown.empty());

    ASSERT_EQ(display.run({"xdotool", "key", "ctrl+shift+k"}), 0);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return shown.size() >= 1; }));
    // Brightness down comes after brightness up in the X server's order: when it has arrived,
    // every event of the first combination has been handled.
    ASSERT_EQ(display.run({"xdotool", "key", "ctrl+shift+j"}), 0);
    ASSERT_TRUE(TestQt::RunEventsUntil([&] { return shown.size() >= 2; }));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_NEAR(shown[0], 0.6f, 1e-5);
    EXPECT_NEAR(shown[1], 0.5f, 1e-5);
    // The last value reaches the bridge once the rate limit lets it; no request carries a second step.
    ASSERT_TRUE(TestQt::RunEventsUntil([&] {
        const auto requests = areaApi->BrightnessRequests();
        return !requests.empty() && std::abs(requests.back() - 0.5) < 1e-5;
    }));
    for (double request : areaApi->BrightnessRequests()) {
        EXPECT_LT(request, 0.65);
    }
}

}  // namespace
}  // namespace Corvane::test
