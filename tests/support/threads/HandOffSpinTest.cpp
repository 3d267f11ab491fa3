#include "support/threads/HandOffSpin.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using support::HandOffSpin;

// A wait that ends at once (the thread did not even sleep).
void quick_wait(HandOffSpin& spin) {
    spin.poll([] { return false; });
    spin.woke();
}

// A wait whose work comes `length` after it started, or was there already; a thread that does
// not poll would sleep until then.
void wait_lasting(HandOffSpin& spin, std::chrono::milliseconds length, bool work_was_there) {
    const auto start = Clock::now();
    const auto work_there = [&] { return work_was_there || Clock::now() - start > length; };
    spin.poll(work_there);
    while (!work_there()) {
    }
    spin.woke();
}

// Whether the next wait polls: the number of times it looks for work beyond the first look.
int looks_beyond_the_first(HandOffSpin& spin) {
    int looks = 0;
    spin.poll([&looks] { return ++looks == 3; });
    spin.woke();
    return looks - 1;
}

TEST(HandOffSpinTest, AFreshSpinSleepsAtOnce) {
    HandOffSpin spin(1h, 1h);
    EXPECT_EQ(looks_beyond_the_first(spin), 0);
}

TEST(HandOffSpinTest, PollsUntilReadyAfterAQuickWait) {
    HandOffSpin spin(1h, 1h);
    quick_wait(spin);
    EXPECT_EQ(looks_beyond_the_first(spin), 2);
}

TEST(HandOffSpinTest, GivesUpAfterTheBudget) {
    HandOffSpin spin(2ms, 1h);
    quick_wait(spin);
    const auto start = Clock::now();
    EXPECT_FALSE(spin.poll([] { return false; }));
    EXPECT_GE(Clock::now() - start, 2ms);
}

TEST(HandOffSpinTest, StopsPollingOnceWorkCameLate) {
    HandOffSpin spin(1ms, 50ms);
    quick_wait(spin);
    wait_lasting(spin, 60ms, false);
    EXPECT_EQ(looks_beyond_the_first(spin), 0);
}

// Work found waiting says nothing about how soon the next comes: the decision of the last real
// wait stands, however long the thread then took.
TEST(HandOffSpinTest, WorkAlreadyThereKeepsTheLastDecision) {
    HandOffSpin polling(1h, 50ms);
    quick_wait(polling);
    wait_lasting(polling, 60ms, true);
    EXPECT_EQ(looks_beyond_the_first(polling), 2);

    HandOffSpin sleeping(1h, 50ms);
    quick_wait(sleeping);
    wait_lasting(sleeping, 60ms, false);
    wait_lasting(sleeping, 0ms, true);
    EXPECT_EQ(looks_beyond_the_first(sleeping), 0);
}

}  // namespace
