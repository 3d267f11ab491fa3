#pragma once

#include <cstdint>

namespace qirstream {

// Easing curves (t, begin, end, duration), angle helpers and the SDK's
// process-wide pseudo-random numbers. Every easing curve returns end exactly
// for t greater than duration.
class QirMath {
public:
    static double linear(double t, double begin, double end, double duration);
    static double easeInQuad(double t, double begin, double end, double duration);
    static double easeOutQuad(double t, double begin, double end, double duration);
    static double easeInOutQuad(double t, double begin, double end, double duration);
    static double easeInCubic(double t, double begin, double end, double duration);
    static double easeOutCubic(double t, double begin, double end, double duration);
    static double easeInOutCubic(double t, double begin, double end, double duration);
    static double easeInQuart(double t, double begin, double end, double duration);
    static double easeOutQuart(double t, double begin, double end, double duration);
    static double easeInOutQuart(double t, double begin, double end, double duration);
    static double easeInQuint(double t, double begin, double end, double duration);
    static double easeOutQuint(double t, double begin, double end, double duration);
    static double easeInOutQuint(double t, double begin, double end, double duration);
    static double easeInSine(double t, double begin, double end, double duration);
    static double easeOutSine(double t, double begin, double end, double duration);
    static double easeInOutSine(double t, double begin, double end, double duration);
    static double easeInExpo(double t, double begin, double end, double duration);
    static double easeOutExpo(double t, double begin, double end, double duration);
    static double easeInOutExpo(double t, double begin, double end, double duration);
    static double easeInCirc(double t, double begin, double end, double duration);
    static double easeOutCirc(double t, double begin, double end, double duration);
    static double easeInOutCirc(double t, double begin, double end, double duration);

    static double pi();
    // min + u * (max - min), u uniform in [0, 1) from the minimal-standard
    // generator (48271, modulus 2^31 - 1), seeded from the wall clock at
    // start-up. Safe to call from several threads.
    static double random(double min, double max);
    // Restarts the sequence from a seed (reduced modulo 2^31 - 1, 0 -> 1),
    // so that a run can be reproduced.
    static void seedRandom(uint32_t seed);
    static bool isAngleBetween(double angle, double from, double to);
    static double angleDifference(double a, double b);
};

} // namespace qirstream
