#include "support/threads/HandOffSpin.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using support::HandOffSpin;

// Primes a spin as after a wait whose work came at once.
void after_quick_hand_off(HandOffSpin& spin) {
    spin.poll([] { return true; });
    spin.woke();
}

TEST(HandOffSpinTest, AFreshSpinAndOneAfterLateWorkSleepAtOnce) {
    HandOffSpin spin(1h, -1us);  // no work ever counts as coming soon
    int polls = 0;
    const auto count_poll = [&polls] {
        ++polls;
        return false;
    };
    EXPECT_FALSE(spin.poll(count_poll));
    spin.woke();
    EXPECT_FALSE(spin.poll(count_poll));
    EXPECT_EQ(polls, 0);
}

TEST(HandOffSpinTest, PollsUntilReadyWhileWorkCameSoon) {
    HandOffSpin spin(1h, 1h);
    after_quick_hand_off(spin);
    int polls = 0;
    EXPECT_TRUE(spin.poll([&polls] { return ++polls == 3; }));
    EXPECT_EQ(polls, 3);
}

TEST(HandOffSpinTest, GivesUpAfterTheBudget) {
    HandOffSpin spin(2ms, 1h);
    after_quick_hand_off(spin);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(spin.poll([] { return false; }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 2ms);
}

TEST(HandOffSpinTest, StopsPollingOnceWorkCameLate) {
    HandOffSpin spin(1ms, 50ms);
    after_quick_hand_off(spin);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(spin.poll([] { return false; }));
    // The rest of a wait that ends later than counts as soon (the thread would sleep here).
    while (std::chrono::steady_clock::now() - start <= 60ms) {
    }
    spin.woke();
    int polls = 0;
    EXPECT_FALSE(spin.poll([&polls] {
        ++polls;
        return false;
    }));
    EXPECT_EQ(polls, 0);
}

}  // namespace
