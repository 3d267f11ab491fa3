#include "qirstream/model/QirMath.h"

#include <chrono>
#include <cmath>
#include <mutex>
#include <random>

namespace qirstream {

namespace {

struct RandomSource {
    std::mutex mutex;
    std::minstd_rand engine{static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count())};
};

RandomSource& random_source()
{
    static RandomSource source;
    return source;
}

const bool random_seeded_at_start = (random_source(), true);

} // namespace

double QirMath::linear(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    return (end - begin) * t / duration + begin;
}

double QirMath::easeInQuad(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double p = t / duration;
    return (end - begin) * p * p + begin;
}

double QirMath::easeOutQuad(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double p = t / duration;
    return -(end - begin) * p * (p - 2) + begin;
}

double QirMath::easeInOutQuad(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double c = end - begin;
    const double s = t / (duration / 2);
    if (s < 1) {
        return c / 2 * s * s + begin;
    }
    const double v = s - 1;
    return -c / 2 * (v * (v - 2) - 1) + begin;
}

double QirMath::easeInCubic(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double p = t / duration;
    return (end - begin) * p * p * p + begin;
}

double QirMath::easeOutCubic(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double q = t / duration - 1;
    return (end - begin) * (q * q * q + 1) + begin;
}

double QirMath::easeInOutCubic(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double c = end - begin;
    const double s = t / (duration / 2);
    if (s < 1) {
        return c / 2 * s * s * s + begin;
    }
    const double u = s - 2;
    return c / 2 * (u * u * u + 2) + begin;
}

double QirMath::easeInQuart(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double p = t / duration;
    return (end - begin) * p * p * p * p + begin;
}

double QirMath::easeOutQuart(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double q = t / duration - 1;
    return -(end - begin) * (q * q * q * q - 1) + begin;
}

double QirMath::easeInOutQuart(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double c = end - begin;
    const double s = t / (duration / 2);
    if (s < 1) {
        return c / 2 * s * s * s * s + begin;
    }
    const double u = s - 2;
    return -c / 2 * (u * u * u * u - 2) + begin;
}

double QirMath::easeInQuint(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double p = t / duration;
    return (end - begin) * p * p * p * p * p + begin;
}

double QirMath::easeOutQuint(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double q = t / duration - 1;
    return (end - begin) * (q * q * q * q * q + 1) + begin;
}

double QirMath::easeInOutQuint(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double c = end - begin;
    const double s = t / (duration / 2);
    if (s < 1) {
        return c / 2 * s * s * s * s * s + begin;
    }
    const double u = s - 2;
    return c / 2 * (u * u * u * u * u + 2) + begin;
}

double QirMath::easeInSine(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double c = end - begin;
    const double p = t / duration;
    return -c * std::cos(p * pi() / 2) + c + begin;
}

double QirMath::easeOutSine(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double p = t / duration;
    return (end - begin) * std::sin(p * pi() / 2) + begin;
}

double QirMath::easeInOutSine(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double p = t / duration;
    return -(end - begin) / 2 * (std::cos(pi() * p) - 1) + begin;
}

double QirMath::easeInExpo(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double p = t / duration;
    return (end - begin) * std::pow(2, 10 * (p - 1)) + begin;
}

double QirMath::easeOutExpo(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double p = t / duration;
    return (end - begin) * (1 - std::pow(2, -10 * p)) + begin;
}

double QirMath::easeInOutExpo(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double c = end - begin;
    const double s = t / (duration / 2);
    if (s < 1) {
        return c / 2 * std::pow(2, 10 * (s - 1)) + begin;
    }
    return c / 2 * (2 - std::pow(2, -10 * (s - 1))) + begin;
}

double QirMath::easeInCirc(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double p = t / duration;
    return -(end - begin) * (std::sqrt(1 - p * p) - 1) + begin;
}

double QirMath::easeOutCirc(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double q = t / duration - 1;
    return (end - begin) * std::sqrt(1 - q * q) + begin;
}

double QirMath::easeInOutCirc(double t, double begin, double end, double duration)
{
    if (t > duration) {
        return end;
    }
    const double c = end - begin;
    const double s = t / (duration / 2);
    if (s < 1) {
        return -c / 2 * (std::sqrt(1 - s * s) - 1) + begin;
    }
    const double u = s - 2;
    return c / 2 * (std::sqrt(1 - u * u) + 1) + begin;
}

double QirMath::pi()
{
    return std::acos(-1.0);
}

double QirMath::random(double min, double max)
{
    RandomSource& source = random_source();
    double u = 0.0;
    {
        std::lock_guard<std::mutex> lock(source.mutex);
        // Two draws: ((r1 - 1) + (r2 - 1) * (m - 2)) / (m - 2)^2.
        u = std::generate_canonical<double, 53>(source.engine);
    }
    return min + u * (max - min);
}

void QirMath::seedRandom(uint32_t seed)
{
    RandomSource& source = random_source();
    std::lock_guard<std::mutex> lock(source.mutex);
    source.engine.seed(seed);
}

bool QirMath::isAngleBetween(double angle, double from, double to)
{
    const double d = std::fmod(std::fmod(to - from, 360.0) + 360.0, 360.0);
    if (d >= 180.0) {
        std::swap(from, to);
    }
    if (from <= to) {
        return from <= angle && angle <= to;
    }
    return from <= angle || angle <= to;
}

double QirMath::angleDifference(double a, double b)
{
    return std::fabs(std::min(b - a, 360.0 + a - b));
}

} // namespace qirstream
