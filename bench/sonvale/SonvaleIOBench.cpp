// One IO cycle of the loopback device with 512 stereo float frames, and each of its operations on
// its own, as the audio server's IO thread calls them. Every benchmark reports the heap
// allocations its timed loop made ("allocs", which must stay 0).
#include "AllocationCounter.h"
#include "SonvaleHost.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using SonvaleTest::AllocationCounter;
using SonvaleTest::IOCycle;
using SonvaleTest::SonvaleHost;

constexpr uint32_t kFrames = 512;

// A device with two playing clients, one of them captured, and IO running.
struct Rig {
    Rig() {
        host.AddClient(1, 100, "org.example.player");
        host.AddClient(2, 200, "org.example.browser");
        host.SetCaptureFilter("org.example.player");
        host.StartIO(1);
        cycle.frameCount = kFrames;
        cycle.clientOutputs = {{1, player.data()}, {2, browser.data()}};
        cycle.mix = mix.data();
        cycle.appInput = app.data();
        cycle.mixInput = mixed.data();
        host.RunCycle(cycle);
    }
    ~Rig() { host.StopIO(1); }

    OSStatus Do(AudioObjectID stream, uint32_t client, uint32_t operation, void* buffer) {
        return host.Calls().DoIOOperation(host.Driver(), kObjectDevice, stream, client, operation, kFrames, nullptr,
                                          buffer, nullptr);
    }

    SonvaleHost host;
    std::vector<float> player = std::vector<float>(kFrames * 2, 0.5f);
    std::vector<float> browser = std::vector<float>(kFrames * 2, 0.25f);
    std::vector<float> mix = std::vector<float>(kFrames * 2, 0.75f);
    std::vector<float> app = std::vector<float>(kFrames * 2);
    std::vector<float> mixed = std::vector<float>(kFrames * 2);
    IOCycle cycle;
};

template <typename Body> void Measure(benchmark::State& state, Body body) {
    auto rig = std::make_unique<Rig>();
    uint64_t allocations = 0;
    {
        AllocationCounter counter;
        for (auto _ : state) {
            benchmark::DoNotOptimize(body(*rig));
        }
        allocations = counter.Count();
    }
    state.counters["allocs"] = double(allocations);
    state.counters["counting"] = AllocationCounter::Available() ? 1 : 0;
    state.SetBytesProcessed(int64_t(state.iterations()) * kFrames * 2 * sizeof(float));
}

// The whole cycle: the zero time stamp, the three will-do questions, and begin/do/end of process
// output for both clients, write mix and read input on both input streams (5 operations).
void BM_IOCycle(benchmark::State& state) {
    Measure(state, [](Rig& rig) { return rig.host.RunCycle(rig.cycle); });
    state.counters["ops_per_iteration"] = 5;
}
BENCHMARK(BM_IOCycle);

// The operations in pairs, as a cycle runs them with a reader keeping up: a write alone would soon
// overtake the reader, which the ring reports to the system log on every write.
void BM_WriteMixThenReadMix(benchmark::State& state) {
    Measure(state, [](Rig& rig) {
        rig.Do(kObjectOutputStream, 1, kAudioServerPlugInIOOperationWriteMix, rig.mix.data());
        return rig.Do(kObjectMixInputStream, 1, kAudioServerPlugInIOOperationReadInput, rig.mixed.data());
    });
    state.counters["ops_per_iteration"] = 2;
}
BENCHMARK(BM_WriteMixThenReadMix);

void BM_ProcessOutputThenReadApp(benchmark::State& state) {
    Measure(state, [](Rig& rig) {
        rig.Do(kObjectOutputStream, 1, kAudioServerPlugInIOOperationProcessOutput, rig.player.data());
        return rig.Do(kObjectAppInputStream, 1, kAudioServerPlugInIOOperationReadInput, rig.app.data());
    });
    state.counters["ops_per_iteration"] = 2;
}
BENCHMARK(BM_ProcessOutputThenReadApp);

// A client that is not captured: the lookup in the capture set and nothing else.
void BM_ProcessOutputNotCaptured(benchmark::State& state) {
    Measure(state, [](Rig& rig) {
        return rig.Do(kObjectOutputStream, 2, kAudioServerPlugInIOOperationProcessOutput, rig.browser.data());
    });
    state.counters["ops_per_iteration"] = 1;
}
BENCHMARK(BM_ProcessOutputNotCaptured);

// Reading with no new data: the reader jumps back to the most recent frames every time.
void BM_ReadInputWithoutNewData(benchmark::State& state) {
    Measure(state, [](Rig& rig) {
        return rig.Do(kObjectMixInputStream, 1, kAudioServerPlugInIOOperationReadInput, rig.mixed.data());
    });
    state.counters["ops_per_iteration"] = 1;
}
BENCHMARK(BM_ReadInputWithoutNewData);

} // namespace
