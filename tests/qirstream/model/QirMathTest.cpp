#include "qirstream/model/QirMath.h"
#include "qirstream/model/TimeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <thread>

using namespace qirstream;

namespace {

using Easing = double (*)(double, double, double, double);

struct EasingRow {
    const char* name;
    Easing curve;
    double quarter;       // at t = 2.5 of 10, from 0 to 1
    double threeQuarters; // at t = 7.5 of 10
};

// Values worked out from the curve definitions by hand.
const EasingRow kEasingTable[] = {
    {"linear", QirMath::linear, 0.25, 0.75},
    {"easeInQuad", QirMath::easeInQuad, 0.0625, 0.5625},
    {"easeOutQuad", QirMath::easeOutQuad, 0.4375, 0.9375},
    {"easeInOutQuad", QirMath::easeInOutQuad, 0.125, 0.875},
    {"easeInCubic", QirMath::easeInCubic, 0.015625, 0.421875},
    {"easeOutCubic", QirMath::easeOutCubic, 0.578125, 0.984375},
    {"easeInOutCubic", QirMath::easeInOutCubic, 0.0625, 0.9375},
    {"easeInQuart", QirMath::easeInQuart, 0.00390625, 0.31640625},
    {"easeOutQuart", QirMath::easeOutQuart, 0.68359375, 0.99609375},
    {"easeInOutQuart", QirMath::easeInOutQuart, 0.03125, 0.96875},
    {"easeInQuint", QirMath::easeInQuint, 0.0009765625, 0.2373046875},
    {"easeOutQuint", QirMath::easeOutQuint, 0.7626953125, 0.9990234375},
    {"easeInOutQuint", QirMath::easeInOutQuint, 0.015625, 0.984375},
    {"easeInSine", QirMath::easeInSine, 0.07612046748871326, 0.6173165676349102},
    {"easeOutSine", QirMath::easeOutSine, 0.3826834323650898, 0.9238795325112867},
    {"easeInOutSine", QirMath::easeInOutSine, 0.1464466094067262, 0.8535533905932737},
    {"easeInExpo", QirMath::easeInExpo, 0.005524271728019903, 0.1767766952966369},
    {"easeOutExpo", QirMath::easeOutExpo, 0.8232233047033631, 0.9944757282719801},
    {"easeInOutExpo", QirMath::easeInOutExpo, 0.015625, 0.984375},
    {"easeInCirc", QirMath::easeInCirc, 0.031754163448145745, 0.3385621722338523},
    {"easeOutCirc", QirMath::easeOutCirc, 0.6614378277661477, 0.9682458365518543},
    {"easeInOutCirc", QirMath::easeInOutCirc, 0.0669872981077807, 0.9330127018922193},
};

// The minimal-standard generator as the SDK specifies it.
struct ReferenceGenerator {
    explicit ReferenceGenerator(std::uint32_t seed)
        : state(seed % 2147483647u)
    {
        if (state == 0) {
            state = 1;
        }
    }
    std::uint64_t draw()
    {
        state = (48271u * state) % 2147483647u;
        return state;
    }
    double uniform()
    {
        const double r1 = static_cast<double>(draw());
        const double r2 = static_cast<double>(draw());
        const double range = 2147483646.0;
        return ((r1 - 1) + (r2 - 1) * range) / (range * range);
    }
    std::uint64_t state;
};

} // namespace

TEST(QirMathTest, EasingTable)
{
    for (const EasingRow& row : kEasingTable) {
        SCOPED_TRACE(row.name);
        EXPECT_NEAR(row.curve(2.5, 0, 1, 10), row.quarter, 1e-12);
        EXPECT_NEAR(row.curve(7.5, 0, 1, 10), row.threeQuarters, 1e-12);
        // Scaled and shifted, and running downwards.
        EXPECT_NEAR(row.curve(2.5, 10, 30, 10), 10 + 20 * row.quarter, 1e-9);
        EXPECT_NEAR(row.curve(2.5, 30, 10, 10), 30 - 20 * row.quarter, 1e-9);
        // Past the end: the end value exactly.
        EXPECT_EQ(row.curve(10.000001, 0, 0.3, 10), 0.3);
        EXPECT_EQ(row.curve(1e9, -4, 7, 10), 7);
    }
}

TEST(QirMathTest, ValuesNamedForTheCurves)
{
    EXPECT_EQ(QirMath::linear(5, 10, 20, 10), 15);
    EXPECT_EQ(QirMath::linear(11, 10, 20, 10), 20);
    EXPECT_EQ(QirMath::linear(0, 10, 20, 10), 10);
    EXPECT_EQ(QirMath::linear(5, 20, 10, 10), 15);
    EXPECT_EQ(QirMath::easeInOutQuad(5, 0, 1, 10), 0.5);
    EXPECT_EQ(QirMath::easeInOutSine(5, 0, 1, 10), 0.49999999999999994);
    EXPECT_EQ(QirMath::easeInQuad(5, 0, 1, 10), 0.25);
    // The exponential curves have no special case at their ends.
    EXPECT_EQ(QirMath::easeInExpo(0, 0, 1, 10), std::pow(2.0, -10));
    EXPECT_EQ(QirMath::easeOutExpo(10, 0, 1, 10), 1 - std::pow(2.0, -10));
    EXPECT_EQ(QirMath::pi(), std::acos(-1.0));
}

TEST(QirMathTest, RandomFollowsTheMinimalStandardSequence)
{
    for (std::uint32_t seed : {12345u, 0u, 2147483647u, 4294967295u}) {
        QirMath::seedRandom(seed);
        ReferenceGenerator reference(seed);
        for (int i = 0; i < 100; ++i) {
            const double expected = reference.uniform();
            const double value = QirMath::random(-2, 3);
            EXPECT_DOUBLE_EQ(value, -2 + expected * 5) << seed << " draw " << i;
            EXPECT_GE(value, -2);
            EXPECT_LT(value, 3);
        }
    }
    EXPECT_EQ(QirMath::random(2, 2), 2);
}

TEST(QirMathTest, Angles)
{
    EXPECT_TRUE(QirMath::isAngleBetween(10, 350, 20));
    EXPECT_FALSE(QirMath::isAngleBetween(180, 350, 20));
    EXPECT_TRUE(QirMath::isAngleBetween(90, 0, 170));
    EXPECT_FALSE(QirMath::isAngleBetween(90, 0, 180)); // a half turn counts as the other way round
    EXPECT_TRUE(QirMath::isAngleBetween(270, 0, 190)); // the short arc runs the other way
    EXPECT_FALSE(QirMath::isAngleBetween(90, 0, 190));
    EXPECT_EQ(QirMath::angleDifference(10, 350), 20);
    EXPECT_EQ(QirMath::angleDifference(10, 40), 30);
}

TEST(TimeManagerTest, ClockAdvancesOnlyOnUpdate)
{
    TimeManager time;
    EXPECT_EQ(time.Now(), 0);
    time.Sleep(20);
    EXPECT_EQ(time.Now(), 0);
    time.UpdateTime();
    const int64_t first = time.Now();
    EXPECT_GE(first, 20);
    time.Sleep(2);
    EXPECT_EQ(time.Now(), first);
    time.UpdateTime();
    EXPECT_GE(time.Now(), first + 2);
}

TEST(TimeManagerTest, ReadWhileAnotherThreadUpdates)
{
    TimeManager time;
    std::thread updater([&] {
        for (int i = 0; i < 10000; ++i) {
            time.UpdateTime();
        }
    });
    int64_t last = 0;
    for (int i = 0; i < 10000; ++i) {
        const int64_t now = time.Now();
        EXPECT_GE(now, last);
        last = now;
    }
    updater.join();
}
