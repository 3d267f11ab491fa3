#include "tests/common/qt/QtThreadHandOffs.h"
#include "Source/Platform/KeySequence.h"
#include "Source/Platform/KeyboardHook.h"
#include "Source/Platform/X11VirtualKeys.h"
#include "tests/common/display/XvfbDisplay.h"
#include "tests/common/files/ScratchFolder.h"
#include "common/app/AppLogSession.h"

#include <gtest/gtest.h>

#include "common/qt/EventLoop.h"

#include <chrono>
#include <cstdlib>
#include <memory>
#include <thread>
#include <vector>

namespace Util {
namespace {

struct Received {
    bool down;
    int32_t specialKey;
    uint32_t scanCode;
    bool operator==(const Received&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Received& event) {
    return out << (event.down ? "down(" : "up(") << event.specialKey << ", " << event.scanCode << ")";
}

class RecordingHandler : public IKeyboardHookHandler {
public:
    void OnKeyUp(int32_t specialKey, uint32_t scanCode) override { Record(false, specialKey, scanCode); }
    void OnKeyDown(int32_t specialKey, uint32_t scanCode) override { Record(true, specialKey, scanCode); }

    std::vector<Received> events;
    bool allOnCallingThread = true;
    std::thread::id guiThread = std::this_thread::get_id();

private:
    void Record(bool down, int32_t specialKey, uint32_t scanCode) {
        allOnCallingThread = allOnCallingThread && std::this_thread::get_id() == guiThread;
        events.push_back(Received{down, specialKey, scanCode});
    }
};

class KeyboardHookX11 : public ::testing::Test {
protected:
    void SetUp() override {
        // Key events reach the GUI thread as queued Qt calls.
        if (TestQt::kQtHandOffsInvisibleToSanitizer) {
            GTEST_SKIP() << TestQt::kQtHandOffsSkipReason;
        }
        TestQt::EnsureCoreApplication();  // the hook delivers through its event loop
        ASSERT_TRUE(mDisplay.start()) << mDisplay.serverOutput();
        setenv("DISPLAY", mDisplay.name().c_str(), 1);
        mHook.Init(mHandler);
        ASSERT_TRUE(mHook.IsHooked());
    }

    void TearDown() override {
        mHook.Unhook();
        unsetenv("DISPLAY");
    }

    void Type(const std::vector<std::string>& keys) {
        std::vector<std::string> command{"xdotool", "key"};
        command.insert(command.end(), keys.begin(), keys.end());
        ASSERT_EQ(mDisplay.run(command), 0);
    }

    // Runs the event loop until `count` events arrived or the time-out passed.
    bool WaitForEvents(std::size_t count) {
        return TestQt::RunEventsUntil([&] { return mHandler->events.size() >= count; });
    }

    corvane::test::XvfbDisplay mDisplay;
    std::shared_ptr<RecordingHandler> mHandler = std::make_shared<RecordingHandler>();
    KeyboardHook mHook;
};

TEST_F(KeyboardHookX11, KeysArriveWithVirtualKeyCodesOnTheGuiThread) {
    Type({"a", "Escape", "F4", "F2", "Return", "Up"});
    ASSERT_TRUE(WaitForEvents(12));
    EXPECT_EQ(mHandler->events, (std::vector<Received>{{true, -1, 1},
                                                        {false, -1, 1},
                                                        {true, 2, 54},
                                                        {false, 2, 54},
                                                        {true, 1, 119},
                                                        {false, 1, 119},
                                                        {true, 0, 121},
                                                        {false, 0, 121},
                                                        {true, -1, 37},
                                                        {false, -1, 37},
                                                        {true, -1, 127},
                                                        {false, -1, 127}}));
    EXPECT_TRUE(mHandler->allOnCallingThread);
}

TEST_F(KeyboardHookX11, RightHandModifiersReportLeftHandCodes) {
    Type({"Shift_R", "Control_R", "Alt_R", "Super_R"});
    ASSERT_TRUE(WaitForEvents(8));
    EXPECT_EQ(mHandler->events, (std::vector<Received>{{true, -1, 57},
                                                        {false, -1, 57},
                                                        {true, -1, 60},
                                                        {false, -1, 60},
                                                        {true, -1, 59},
                                                        {false, -1, 59},
                                                        {true, -1, 56},
                                                        {false, -1, 56}}));
}

TEST_F(KeyboardHookX11, KeysOutsideTheNameTableAreNotReported) {
    Type({"Caps_Lock", "Caps_Lock", "Scroll_Lock", "Pause", "b"});
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(mHandler->events, (std::vector<Received>{{true, -1, 12}, {false, -1, 12}}));
}

TEST_F(KeyboardHookX11, ShortcutTriggersThroughTheHook) {
    // The application object's role: forward every event to its key sequences.
    struct Forwarder : IKeyboardHookHandler {
        KeySequence sequence;
        int triggered = 0;
        std::size_t events = 0;
        void OnKeyUp(int32_t specialKey, uint32_t scanCode) override {
            ++events;
            sequence.OnKeyUp(specialKey, scanCode);
        }
        void OnKeyDown(int32_t specialKey, uint32_t scanCode) override {
            ++events;
            sequence.OnKeyDown(specialKey, scanCode);
        }
    };
    auto forwarder = std::make_shared<Forwarder>();
    const ScanCode controlShiftK[3] = {{60, true}, {57, true}, {41, false}};
    forwarder->sequence.SetKeys(controlShiftK);
    forwarder->sequence.mOnKeySequenceTriggered = [&] { ++forwarder->triggered; };
    mHook.Init(forwarder);

    ASSERT_EQ(mDisplay.run({"xdotool", "key", "ctrl+shift+k", "k"}), 0);
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return forwarder->events >= 8; }));
    EXPECT_EQ(forwarder->events, 8u);
    EXPECT_EQ(forwarder->triggered, 1);  // the second k comes after the modifiers were released
}

TEST_F(KeyboardHookX11, NothingArrivesAfterUnhookOrWhenTheHandlerIsGone) {
    mHook.Unhook();
    EXPECT_FALSE(mHook.IsHooked());
    mHook.Unhook();  // twice: nothing happens
    Type({"a"});

    auto handler = std::make_shared<RecordingHandler>();
    mHook.Init(handler);
    handler.reset();  // events for a handler that went away are dropped
    Type({"s"});

    mHook.Init(mHandler);
    Type({"d"});
    ASSERT_TRUE(WaitForEvents(2));
    EXPECT_EQ(mHandler->events, (std::vector<Received>{{true, -1, 3}, {false, -1, 3}}));
}

// Without a display, or on one without RECORD, nothing is hooked, and the log says so as it says
// for a hook that the system does not trust.
TEST(KeyboardHook, WithoutADisplayOrRecordNothingIsHookedAndTheLogSaysSo) {
    corvane::test::XvfbDisplay withoutRecord;
    ASSERT_TRUE(withoutRecord.start({640, 480, 24, {"-extension", "RECORD"}})) << withoutRecord.serverOutput();
    const struct {
        const char* name;
        std::string display;
    } cases[] = {{"no display", ":9999"}, {"no RECORD", withoutRecord.name()}};
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        corvane::test::ScratchFolder data;
        {
            corvane::test::AppLogSession log(data.path());
            setenv("DISPLAY", c.display.c_str(), 1);
            KeyboardHook hook;
            hook.Init(std::make_shared<RecordingHandler>());
            EXPECT_FALSE(hook.IsHooked());
        }
        EXPECT_NE(corvane::test::ScratchFolder::read(data / "log.txt").find(": App is not trusted.\n"), std::string::npos);
    }
    if (display != nullptr) {
        setenv("DISPLAY", saved.c_str(), 1);
    } else {
        unsetenv("DISPLAY");
    }
}

TEST(KeyboardHook, ModifierFlagChangesInTheirOrder) {
    using Hook = PlatformKeyboardHook;
    // Two flags changing at once: only the first in the order Shift, Control, Command, Option.
    auto change = Hook::ModifierChange(0, 0x20000 | 0x100000);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->virtualKey, 56u);
    EXPECT_TRUE(change->down);
    change = Hook::ModifierChange(0x40000 | 0x80000, 0x80000);
    ASSERT_TRUE(change);
    EXPECT_EQ(change->virtualKey, 59u);
    EXPECT_FALSE(change->down);
    EXPECT_FALSE(Hook::ModifierChange(0x20000, 0x20000 | 0x10000));  // Caps Lock bit: not reported

    // Left and right Shift held: releasing one keeps the flag, so nothing is reported.
    std::set<uint32_t> held;
    uint64_t flags = 0;
    EXPECT_TRUE(Hook::Translate(true, {0xffe1}, held, flags));
    EXPECT_FALSE(Hook::Translate(true, {0xffe2}, held, flags));
    EXPECT_FALSE(Hook::Translate(false, {0xffe1}, held, flags));
    const auto release = Hook::Translate(false, {0xffe2}, held, flags);
    ASSERT_TRUE(release);
    EXPECT_FALSE(release->down);
    EXPECT_EQ(release->virtualKey, 56u);
}

TEST(KeyboardHook, SpecialKeys) {
    EXPECT_EQ(PlatformKeyCodeToSpecialKey(120), 0);
    EXPECT_EQ(PlatformKeyCodeToSpecialKey(118), 1);
    EXPECT_EQ(PlatformKeyCodeToSpecialKey(53), 2);
    EXPECT_EQ(PlatformKeyCodeToSpecialKey(0), -1);
    EXPECT_EQ(PlatformKeyCodeToSpecialKey(122), -1);
}

}  // namespace
}  // namespace Util
