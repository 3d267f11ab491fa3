#include "Source/UI/BrightnessUpdateGate.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Corvane {
namespace {

using std::chrono::milliseconds;

// A timer on a clock that the test advances.
class FakeClockTimer : public IUpdateTimer {
public:
    void SetTimeout(std::function<void()> timeout) override { mTimeout = std::move(timeout); }
    void Start(milliseconds interval, bool repeating) override {
        mInterval = interval;
        mRepeating = repeating;
        mDue = now + interval;
        mActive = true;
    }
    void Stop() override { mActive = false; }
    bool IsActive() const override { return mActive; }

    // Moves the clock forward, firing every timeout that falls due on the way.
    void Advance(milliseconds step) {
        const milliseconds end = now + step;
        while (mActive && mDue <= end) {
            now = mDue;
            if (mRepeating) {
                mDue += mInterval;
            } else {
                mActive = false;
            }
            mTimeout();
        }
        now = end;
    }

    milliseconds now{0};

private:
    std::function<void()> mTimeout;
    milliseconds mInterval{0};
    milliseconds mDue{0};
    bool mRepeating = false;
    bool mActive = false;
};

class BrightnessUpdateGateTest : public ::testing::Test {
protected:
    BrightnessUpdateGateTest() {
        auto fake = std::make_unique<FakeClockTimer>();
        timer = fake.get();
        gate = std::make_unique<BrightnessUpdateGate>(std::move(fake), [this] {
            sent.push_back(Sent{timer->now.count(), brightness});
        });
    }

    // What a keyboard step does: arm the timer, then change the value, which must reach the lights.
    void Step(float value) {
        gate->OnStep();
        brightness = value;
        gate->OnChanged();
    }
    void Move(float value) {
        brightness = value;
        gate->OnChanged();
    }

    struct Sent {
        long long atMs;
        float value;
        bool operator==(const Sent&) const = default;
    };

    FakeClockTimer* timer = nullptr;
    std::unique_ptr<BrightnessUpdateGate> gate;
    float brightness = 0.5f;
    std::vector<Sent> sent;
};

TEST_F(BrightnessUpdateGateTest, QuickStepsSendOneRequestWithTheLastValueAfterTheInterval) {
    for (float value : {0.6f, 0.7f, 0.8f, 0.9f, 1.0f}) {
        Step(value);
        timer->Advance(milliseconds(50));
    }
    EXPECT_TRUE(sent.empty());
    timer->Advance(milliseconds(250));
    EXPECT_EQ(sent, (std::vector<Sent>{{500, 1.0f}}));
    timer->Advance(milliseconds(5000));
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(BrightnessUpdateGateTest, AChangeWhileIdleGoesOutAtOnce) {
    Move(0.3f);
    EXPECT_EQ(sent, (std::vector<Sent>{{0, 0.3f}}));
    EXPECT_FALSE(gate->IsPending());
}

TEST_F(BrightnessUpdateGateTest, AHeldSliderSendsEveryIntervalAndOnceMoreOnRelease) {
    gate->OnSliderPressed(true);
    for (int tick = 1; tick <= 40; ++tick) {  // two seconds of movement, a change every 50 ms
        timer->Advance(milliseconds(50));
        Move(tick / 40.0f);
    }
    gate->OnSliderPressed(false);

    EXPECT_EQ(sent, (std::vector<Sent>{{500, 9 / 40.0f}, {1000, 19 / 40.0f}, {1500, 29 / 40.0f},
                                       {2000, 39 / 40.0f}, {2000, 1.0f}}));
    EXPECT_FALSE(gate->IsTimerActive());
}

TEST_F(BrightnessUpdateGateTest, AHeldSliderWithoutMovementSendsOnlyOnRelease) {
    gate->OnSliderPressed(true);
    timer->Advance(milliseconds(1600));
    EXPECT_TRUE(sent.empty());
    gate->OnSliderPressed(false);
    EXPECT_EQ(sent, (std::vector<Sent>{{1600, 0.5f}}));
}

TEST_F(BrightnessUpdateGateTest, AStepAfterTheIntervalStartsANewWindow) {
    Step(0.6f);
    timer->Advance(milliseconds(500));
    Step(0.7f);
    EXPECT_EQ(sent, (std::vector<Sent>{{500, 0.6f}}));
    timer->Advance(milliseconds(500));
    EXPECT_EQ(sent, (std::vector<Sent>{{500, 0.6f}, {1000, 0.7f}}));
}

}  // namespace
}  // namespace Corvane
