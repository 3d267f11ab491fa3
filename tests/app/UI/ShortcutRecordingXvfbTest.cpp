#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Platform/KeyboardHook.h"
#include "Source/UI/App/KeyboardShortcuts.h"
#include "tests/common/display/XvfbDisplay.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/QtThreadHandOffs.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Corvane {
namespace {

// The application object's part: every key event of the hook goes to the shortcuts.
class ShortcutForwarder : public Util::IKeyboardHookHandler {
public:
    explicit ShortcutForwarder(KeyboardShortcuts& shortcuts) : mShortcuts(shortcuts) {}
    void OnKeyDown(int32_t specialKey, uint32_t scanCode) override {
        ++events;
        mShortcuts.OnKeyDown(specialKey, scanCode);
    }
    void OnKeyUp(int32_t specialKey, uint32_t scanCode) override {
        ++events;
        mShortcuts.OnKeyUp(specialKey, scanCode);
    }
    size_t events = 0;

private:
    KeyboardShortcuts& mShortcuts;
};

class ShortcutRecordingXvfb : public ::testing::Test {
protected:
    void SetUp() override {
        if (TestQt::kQtHandOffsInvisibleToSanitizer) {
            GTEST_SKIP() << TestQt::kQtHandOffsSkipReason;
        }
        TestQt::EnsureCoreApplication();
        ASSERT_TRUE(display.start()) << display.serverOutput();
        exported = std::make_unique<corvane::test::XvfbDisplay::ExportedDisplay>(display);

        KeyboardShortcuts::Callbacks callbacks;
        callbacks.textsChanged = [] {};
        callbacks.recordingChanged = [] {};
        callbacks.blockChanged = [](bool) {};
        callbacks.configured = [](const std::string&, const std::string&) {};
        callbacks.triggered = [this](KeyboardShortcuts::Action action) { triggered.push_back(action); };
        shortcuts = std::make_unique<KeyboardShortcuts>(Config::CreateDefaultConfiguration(), callbacks);
        shortcuts->Install();
        forwarder = std::make_shared<ShortcutForwarder>(*shortcuts);
        hook.Init(forwarder);
        ASSERT_TRUE(hook.IsHooked());
    }

    void TearDown() override { hook.Unhook(); }

    // Sends the combination through XTEST and waits until its presses and releases arrived.
    void Type(const std::string& combination, size_t keyCount) {
        const size_t expected = forwarder->events + 2 * keyCount;
        ASSERT_EQ(display.run({"xdotool", "key", combination}), 0);
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return forwarder->events >= expected; }));
    }

    corvane::test::XvfbDisplay display;
    std::unique_ptr<corvane::test::XvfbDisplay::ExportedDisplay> exported;
    std::unique_ptr<KeyboardShortcuts> shortcuts;
    std::shared_ptr<ShortcutForwarder> forwarder;
    Util::KeyboardHook hook;
    std::vector<KeyboardShortcuts::Action> triggered;
};

TEST_F(ShortcutRecordingXvfb, ACombinationRecordedFromTheKeyboardTriggersItsShortcutOnce) {
    shortcuts->SetRecording(KeyboardShortcuts::GamesMode);
    Type("ctrl+shift+k", 3);
    EXPECT_EQ(shortcuts->GetRecording(), -1);
    EXPECT_EQ(shortcuts->GetTexts()[KeyboardShortcuts::GamesMode], "CONTROL+SHIFT+K");
    EXPECT_TRUE(triggered.empty());

    Type("ctrl+shift+k", 3);
    Type("k", 1);  // without its modifiers: not the shortcut
    Type("ctrl+k", 2);
    EXPECT_EQ(triggered, std::vector<KeyboardShortcuts::Action>{KeyboardShortcuts::GamesMode});
}

}  // namespace
}  // namespace Corvane
