#pragma once

// What the tests of sessions that resume by themselves (after a wake, after the bridge's return)
// watch from outside: the stand-in login manager's sleep and wake, whether frames reach the
// simulator now, and the remote control's "syncing" measured against those frames.

#include "AreaClaimRig.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>

namespace corvane::test {

// A frame older than this is not "going out now".
inline constexpr std::chrono::milliseconds kFrameGap{1500};

// The longest stretch in which the remote control said "syncing" while no frame reached the
// simulator, and how the watch ended.
struct SyncingWatch {
    std::chrono::milliseconds longestWithoutFrames{0};
    bool syncingWithFrames = false;  // the last look: "syncing" and frames going out
};

template <class Base>
class ResumedSessionRig : public AreaClaimRig<Base> {
protected:
    using Base::logind;
    using Base::simulator;

    // The machine goes to sleep; the program lets it go once its stop reached the bridge (or its
    // wait ended: `reachable` false, the bridge is not to be asked).
    void Sleep(bool reachable = true) {
        const int taken = logind->InhibitorsTaken();
        logind->PrepareForSleep(true);
        ASSERT_TRUE(TestQt::RunEventsUntil([&] { return logind->InhibitorsReleased() == taken; },
                                           std::chrono::seconds(15) * kSanitizerWaitFactor))
            << "the program did not let the sleep go\n"
            << this->ProgramOutput();
        if (reachable) {
            ASSERT_TRUE(TestQt::RunEventsUntil([&] { return this->StreamingArea().empty(); }, std::chrono::seconds(10)))
                << "the sleep left the area claimed";
        }
    }
    void Wake() { logind->PrepareForSleep(false); }

    // Whether the simulator received a frame within the last kFrameGap.
    bool FramesGoOut() const {
        rapidjson::Document frames;
        frames.Parse(simulator->control("GET", "/control/frames?last=1").body.c_str());
        if (frames.HasParseError() || !frames.IsArray() || frames.Empty() || !frames[0].HasMember("received_us"))
            return false;
        timespec now{};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const int64_t nowUs = static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
        return nowUs - frames[0]["received_us"].GetInt64() <= kFrameGap.count() * 1000;
    }

    // The applications the bridge knows (-1 when the simulator does not say).
    int Applications() const {
        rapidjson::Document state;
        state.Parse(simulator->control("GET", "/control/state").body.c_str());
        return state.IsObject() && state.HasMember("applications") && state["applications"].IsArray()
                   ? static_cast<int>(state["applications"].Size())
                   : -1;
    }

    // Watches the remote control and the simulator until `done` holds or `timeout` passes.
    SyncingWatch WatchSyncing(RemoteClient& client, std::chrono::milliseconds timeout,
                              const std::function<bool(const SyncingWatch&)>& done) {
        SyncingWatch watch;
        const auto end = std::chrono::steady_clock::now() + timeout;
        // Since when "syncing" has had no frames; the epoch while it has them or is not said.
        std::chrono::steady_clock::time_point withoutFramesSince{};
        while (true) {
            const bool syncing = this->NewestStatusSays(client, "syncing");
            const bool frames = syncing && FramesGoOut();
            const auto now = std::chrono::steady_clock::now();
            if (syncing && !frames) {
                if (withoutFramesSince == std::chrono::steady_clock::time_point{})
                    withoutFramesSince = now;
                watch.longestWithoutFrames =
                    std::max(watch.longestWithoutFrames,
                             std::chrono::duration_cast<std::chrono::milliseconds>(now - withoutFramesSince));
            } else {
                withoutFramesSince = {};
            }
            watch.syncingWithFrames = frames;
            if (done(watch) || now >= end)
                return watch;
            TestQt::RunEventsUntil([] { return false; }, std::chrono::milliseconds(200));
        }
    }

    // Lets `length` pass from `from` (the length of an outage is the case, not a wait for the program).
    static void Let(std::chrono::steady_clock::time_point from, std::chrono::milliseconds length) {
        TestQt::RunEventsUntil([&] { return std::chrono::steady_clock::now() - from >= length; },
                               length + std::chrono::seconds(1));
    }
};

}  // namespace corvane::test
