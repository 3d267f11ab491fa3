#include "Source/Light/Monitors/ISessionEventSource.h"
#include "Source/UI/App/NativeEventFilter.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/common/qt/QtThreadHandOffs.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace UI {
namespace {

class FakeSessionSource : public Qir::ISessionEventSource {
public:
    explicit FakeSessionSource(Handler* slot, SessionHandler* sessionSlot = nullptr) : slot(slot), sessionSlot(sessionSlot) {}
    bool Start(Handler prepareForSleep) override {
        *slot = std::move(prepareForSleep);
        return true;
    }
    void Stop() override { *slot = nullptr; }
    void SetSessionHandler(SessionHandler handler) override {
        if (sessionSlot != nullptr) *sessionSlot = std::move(handler);
    }
    Handler* slot;
    SessionHandler* sessionSlot;
};

class RecordingHandler : public INativeEventHandler {
public:
    void OnSuspend() override { Record("suspend"); }
    void OnResume() override { Record("resume"); }
    void OnPowerOff() override { Record("power-off"); }
    void OnSessionLock() override { Record("lock"); }
    void OnSessionUnlock() override { Record("unlock"); }
    void OnAppActivate() override { Record("activate"); }
    void OnDeviceChange() override { Record("device-change"); }
    // The sleep's wait for the session's stop runs on the source's thread, with the sleep's deadline.
    SleepWait SuspendedSessionWait() override {
        Record("wait-asked");
        return [this](std::chrono::steady_clock::time_point deadline) {
            EXPECT_NE(std::this_thread::get_id(), guiThread) << "the wait holds the GUI thread";
            waitDeadline = deadline;
        };
    }
    void Record(const char* event) {
        EXPECT_EQ(std::this_thread::get_id(), guiThread) << "delivered off the GUI thread";
        events.emplace_back(event);
    }
    std::thread::id guiThread = std::this_thread::get_id();
    std::vector<std::string> events;
    std::optional<std::chrono::steady_clock::time_point> waitDeadline;
};

void ProcessEventsFor(int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

TEST(NativeEventFilter, SleepWaitsForTheGuiThreadsSuspendAndWakeIsPosted) {
    // The GUI thread runs the suspend, posted as a queued call, while the source's thread still waits
    // for it: only Qt's event queue orders the two.
    if (TestQt::kQtHandOffsInvisibleToSanitizer) {
        GTEST_SKIP() << TestQt::kQtHandOffsSkipReason;
    }
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    auto handler = std::make_shared<RecordingHandler>();
    Qir::ISessionEventSource::Handler source;
    PlatformNativeEventFilter filter(handler, std::make_unique<FakeSessionSource>(&source));
    EXPECT_TRUE(filter.IsOSVersionSupported());
    EXPECT_FALSE(source) << "nothing is watched before the windows exist";
    filter.Start();
    ASSERT_TRUE(source);

    // The source lets the system sleep when its callback returns: only after OnSuspend ran and the
    // wait it asked for has run, within the sleep's 5 s.
    std::atomic<bool> sleepReturned{false};
    std::vector<std::string> eventsWhenSleepReturned;
    std::optional<std::chrono::steady_clock::time_point> deadlineWhenSleepReturned;
    const auto sleepAsked = std::chrono::steady_clock::now();
    std::thread sourceThread([&] {
        source(true);
        eventsWhenSleepReturned = handler->events;
        deadlineWhenSleepReturned = handler->waitDeadline;
        sleepReturned = true;
        source(false);
    });
    QElapsedTimer timer;
    timer.start();
    while (!sleepReturned && timer.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    sourceThread.join();
    EXPECT_EQ(eventsWhenSleepReturned, (std::vector<std::string>{"suspend", "wait-asked"}));
    ASSERT_TRUE(deadlineWhenSleepReturned.has_value()) << "the sleep did not wait for the session's stop";
    EXPECT_GE(*deadlineWhenSleepReturned, sleepAsked + std::chrono::seconds(5));
    EXPECT_LE(*deadlineWhenSleepReturned, std::chrono::steady_clock::now() + std::chrono::seconds(5));
    ProcessEventsFor(50);
    EXPECT_EQ(handler->events, (std::vector<std::string>{"suspend", "wait-asked", "resume"}));
}

TEST(NativeEventFilter, PowerOffLockAndUnlockReachTheHandlerInOrder) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    auto handler = std::make_shared<RecordingHandler>();
    Qir::ISessionEventSource::Handler source;
    Qir::ISessionEventSource::SessionHandler session;
    PlatformNativeEventFilter filter(handler, std::make_unique<FakeSessionSource>(&source, &session));
    filter.Start();
    ASSERT_TRUE(session);
    using Event = Qir::ISessionEventSource::SessionEvent;
    std::thread([&] {
        session(Event::Lock);
        session(Event::Unlock);
        session(Event::PowerOff);
    }).join();
    EXPECT_TRUE(handler->events.empty()) << "delivered on the GUI thread's next turn";
    ProcessEventsFor(50);
    EXPECT_EQ(handler->events, (std::vector<std::string>{"lock", "unlock", "power-off"}));
}

TEST(NativeEventFilter, EventsAfterTheHandlerIsGoneAreIgnored) {
    ASSERT_TRUE(TestQt::EnsureGuiApplication());
    auto handler = std::make_shared<RecordingHandler>();
    Qir::ISessionEventSource::Handler source;
    PlatformNativeEventFilter filter(handler, std::make_unique<FakeSessionSource>(&source));
    filter.Start();
    std::weak_ptr<RecordingHandler> gone = handler;
    handler.reset();
    source(false);
    ProcessEventsFor(30);
    EXPECT_TRUE(gone.expired());
}

}  // namespace
}  // namespace UI
