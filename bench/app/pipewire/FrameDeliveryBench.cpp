// Frame delivery of the PipeWire screen cast: a test source at 60 frames a second on a private
// daemon, the program's consumer keeping the newest frame (the buffer itself, not copied), and a
// capture timer at 60 Hz taking it into the capture bitmap.
#include "bench/common/AllocationCounter.h"

#include "Source/Graphics/BitmapImage.h"
#include "Source/Graphics/PixelBuffer.h"
#include "Source/ScreenCapture/PipeWireConnection.h"
#include "Source/ScreenCapture/PipeWireStream.h"
#include "tests/common/pipewire/PipeWireTestServer.h"

#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::int64_t MonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

std::int64_t ProcessCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<std::int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

double Percentile(std::vector<double> values, double p)
{
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * static_cast<double>(values.size() - 1))];
}

corvane::test::PipeWireTestServer* Server()
{
    static std::unique_ptr<corvane::test::PipeWireTestServer> server = [] {
        auto started = std::make_unique<corvane::test::PipeWireTestServer>();
        return started->Start() ? std::move(started) : nullptr;
    }();
    return server.get();
}

// Each iteration is one tick of the program's fastest capture timer (16 ms): the newest frame goes
// into the bitmap. Counters: the newest frame's latency (source timestamp to the frame being the
// newest, "transport"), its age when the timer takes it (transport plus the timer's phase against
// the source, which sweeps through every value because 16 ms is not a source interval), the
// consumer's CPU per frame on the loop thread (taking the newest buffer in), the whole process's
// CPU per frame (the test source's drawing included) and heap allocations per frame after warm-up.
void BM_PipeWireFrameDelivery(benchmark::State& state)
{
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    auto* server = Server();
    if (!server) {
        state.SkipWithError("the private PipeWire daemon did not start");
        return;
    }
    corvane::test::VideoProducerOptions options;
    options.width = width;
    options.height = height;
    options.framesPerSecond = 60;
    options.colour = 0x406080;
    auto producer = server->AddProducer(options);
    auto connection = producer ? ScreenCapture::PipeWireConnection::Open(server->ConnectFd()) : nullptr;
    if (!connection) {
        state.SkipWithError("no source or no connection");
        return;
    }
    ScreenCapture::PipeWireStream stream(connection, producer->NodeId());
    stream.SetZone({});
    stream.Connect();
    Graphics::BitmapImage bitmap(nullptr);
    // Warm-up: the link, the format, the buffers and the three frame stores.
    const auto warmUntil = std::chrono::steady_clock::now() + 5s;
    while (stream.FramesDelivered() < 30 && std::chrono::steady_clock::now() < warmUntil) {
        std::this_thread::sleep_for(5ms);
        bitmap.SetPixelBuffer(stream.TakeNewestFrame());  // every frame store takes its turn
    }
    if (stream.FramesDelivered() < 30) {
        state.SkipWithError("no frames arrived");
        return;
    }

    std::vector<double> ageMs, transportMs;
    ageMs.reserve(4096);
    transportMs.reserve(4096);
    const std::uint64_t deliveredBefore = stream.FramesDelivered();
    const std::int64_t deliveryCpuBefore = stream.DeliveryCpuNs();
    const std::uint64_t allocationsBefore = corvane::bench::AllocationCount();
    const std::int64_t processCpuBefore = ProcessCpuNs();
    const std::uint64_t sentBefore = producer->FramesSent();
    auto tick = std::chrono::steady_clock::now();
    std::uint64_t lastSequence = 0, repeated = 0;
    for (auto _ : state) {
        tick += 16ms;
        std::this_thread::sleep_until(tick);
        ScreenCapture::PipeWireStream::FrameInfo info;
        auto frame = stream.TakeNewestFrame(&info);
        bitmap.SetPixelBuffer(std::move(frame));
        const std::int64_t now = MonotonicNs();
        if (ageMs.size() < ageMs.capacity()) {
            ageMs.push_back(static_cast<double>(now - info.producerTimeNs) / 1e6);
            transportMs.push_back(static_cast<double>(info.readyTimeNs - info.producerTimeNs) / 1e6);
        }
        repeated += info.sequence == lastSequence ? 1 : 0;
        lastSequence = info.sequence;
    }
    const std::uint64_t allocationsAfter = corvane::bench::AllocationCount();
    const std::int64_t processCpuAfter = ProcessCpuNs();
    const double delivered = static_cast<double>(stream.FramesDelivered() - deliveredBefore);
    const double sent = static_cast<double>(producer->FramesSent() - sentBefore);
    state.counters["age_p50_ms"] = Percentile(ageMs, 0.50);
    state.counters["age_p95_ms"] = Percentile(ageMs, 0.95);
    state.counters["age_max_ms"] = Percentile(ageMs, 1.0);
    state.counters["transport_p50_ms"] = Percentile(transportMs, 0.50);
    state.counters["transport_p95_ms"] = Percentile(transportMs, 0.95);
    state.counters["consumer_cpu_us_per_frame"] =
        delivered > 0 ? static_cast<double>(stream.DeliveryCpuNs() - deliveryCpuBefore) / delivered / 1e3 : 0.0;
    state.counters["process_cpu_us_per_frame"] =
        sent > 0 ? static_cast<double>(processCpuAfter - processCpuBefore) / sent / 1e3 : 0.0;
    state.counters["allocs_per_frame"] =
        sent > 0 ? static_cast<double>(allocationsAfter - allocationsBefore) / sent : 0.0;
    state.counters["frames_sent"] = sent;
    state.counters["frames_delivered"] = delivered;
    state.counters["ticks_without_new_frame"] = static_cast<double>(repeated);
}
BENCHMARK(BM_PipeWireFrameDelivery)
    ->ArgNames({"w", "h"})
    ->Args({1280, 720})
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(300);

}  // namespace
