#include <benchmark/benchmark.h>

#include "bench/common/AllocationCounter.h"

#include "qirstream/effects/ColorAnimationEffect.h"
#include "qirstream/effects/Mixer.h"
#include "qirstream/effects/TimeProviderDefault.h"
#include "qirstream/effects/TweenAnimation.h"
#include "support/execution/ProviderOverride.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

namespace {

using namespace qirstream;

constexpr int EffectCount = 16;
constexpr int LightCount = 20;

// A clock that moves one frame (16 ms) per reading cycle of the bench.
class FrameClock : public ITimeProvider {
public:
    int64_t Now() override { return now; }
    int64_t now = 0;
};

// Colours the lights inside an X band of entertainment space, like a screen
// area does on the video road.
class BandEffect : public ColorAnimationEffect {
public:
    BandEffect(int index)
        : ColorAnimationEffect("band" + std::to_string(index), static_cast<uint32_t>(index % 4), true)
        , left_(-1.0 + 2.0 * index / EffectCount)
        , right_(-1.0 + 2.0 * (index + 1) / EffectCount)
    {
        SetIntensityAnimation(std::make_shared<TweenAnimation>(0.2, 1.0, 5000, TweenType::EaseInOutSine));
        SetIntensity(0.8);
    }
    std::string GetTypeName() const override { return "bench.BandEffect"; }
    void RenderUpdate() override {}
    Color GetColor(const LightPtr& light) override
    {
        const double x = light->GetPosition().GetX();
        if (x < left_ || x > right_) {
            return Color();
        }
        Color color(R->GetValue(), G->GetValue(), B->GetValue(), A->GetValue());
        ApplyIntensityAndOpacity(color);
        ApplyIntensity(color);
        return color;
    }

private:
    double left_;
    double right_;
};

struct Scene {
    Scene()
        : clock(std::make_shared<FrameClock>())
        , clockOverride(clock)
    {
        auto group = std::make_shared<Group>();
        for (int i = 0; i < LightCount; ++i) {
            auto light = std::make_shared<Light>();
            light->SetId(std::to_string(i));
            light->SetPosition(Location(-1.0 + 2.0 * i / (LightCount - 1), 0.5));
            group->GetLights()->push_back(light);
        }
        mixer.SetGroup(group);
        for (int i = 0; i < EffectCount; ++i) {
            auto effect = std::make_shared<BandEffect>(i);
            effect->SetFixedColor(Color(0.1 * (i % 10), 0.5, 1.0 - 0.05 * i));
            effect->Enable();
            effects.push_back(effect);
            mixer.AddEffect(effect);
        }
    }

    std::shared_ptr<FrameClock> clock;
    support::ProviderOverride<std::shared_ptr<ITimeProvider>> clockOverride;
    Mixer mixer;
    std::vector<std::shared_ptr<BandEffect>> effects;
};

double percentile(std::vector<double>& samples, double fraction)
{
    if (samples.empty()) {
        return 0.0;
    }
    const auto index = static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1));
    std::nth_element(samples.begin(), samples.begin() + static_cast<std::ptrdiff_t>(index), samples.end());
    return samples[index];
}

// frameWork runs before each render inside the measured frame (the video
// road sets every area's colour each frame).
template <class FrameWork>
void run_frames(benchmark::State& state, FrameWork frameWork)
{
    Scene scene;
    std::vector<double> microseconds;
    microseconds.reserve(static_cast<std::size_t>(state.max_iterations));
    uint64_t frameAllocations = 0;
    uint64_t frames = 0;
    for (auto _ : state) {
        scene.clock->now += 16;
        const uint64_t before = corvane::bench::AllocationCount();
        const auto start = std::chrono::steady_clock::now();
        scene.mixer.Lock();
        frameWork(scene);
        scene.mixer.Render();
        scene.mixer.Unlock();
        const auto end = std::chrono::steady_clock::now();
        frameAllocations += corvane::bench::AllocationCount() - before;
        ++frames;
        if (microseconds.size() < microseconds.capacity()) {
            microseconds.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        }
    }
    benchmark::DoNotOptimize(scene.mixer.GetGroup()->GetLights()->front()->GetColor().GetR());
    state.counters["p50_us"] = percentile(microseconds, 0.50);
    state.counters["p99_us"] = percentile(microseconds, 0.99);
    state.counters["allocs_per_frame"] = frames ? static_cast<double>(frameAllocations) / frames : 0.0;
}

// Mixer::Render with 16 enabled effects on 20 lights (target p50 <= 20 us, p99 <= 100 us).
void BM_MixerRender16Effects20Lights(benchmark::State& state)
{
    run_frames(state, [](Scene&) {});
}
BENCHMARK(BM_MixerRender16Effects20Lights);

// The same frame with every effect's colour set anew, as the video road does.
void BM_MixerRenderWithFixedColours(benchmark::State& state)
{
    int frame = 0;
    run_frames(state, [&frame](Scene& scene) {
        ++frame;
        for (const auto& effect : scene.effects) {
            effect->SetFixedColor(Color((frame % 100) / 100.0, 0.5, 0.25));
        }
    });
}
BENCHMARK(BM_MixerRenderWithFixedColours);

} // namespace
