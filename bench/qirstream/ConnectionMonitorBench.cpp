// How long stopping the connection monitor takes while its thread waits out a long check interval:
// shut-down and every monitor restart of the facade pay it, and it must stay far below the
// interval (target: under 100 ms).

#include "qirstream/bridge/IBridgeStreamingChecker.h"
#include "qirstream/flow/ConnectionMonitor.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace qirstream;
using Clock = std::chrono::steady_clock;

class QuietChecker : public IBridgeStreamingChecker {
public:
    void Check(std::shared_ptr<Bridge>) override {}
    void SetFeedbackMessageCallback(const std::function<void(const FeedbackMessage&)>&) override {}
    bool ReportConnectionLost(std::shared_ptr<Bridge>) override { return true; }
};

void MonitorStopDuringTheWait(benchmark::State& state)
{
    const bool vornV2 = state.range(0) != 0;
    auto bridge = std::make_shared<Bridge>(std::make_shared<BridgeSettings>());
    bridge->SetSwversion(vornV2 ? "1944193080" : "");
    std::vector<double> stopMs;
    for (auto _ : state) {
        ConnectionMonitor monitor(std::make_shared<QuietChecker>());
        monitor.Start(bridge, 15000);
        // Let the thread reach its wait before it is stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto stopping = Clock::now();
        monitor.Stop();
        const auto took = std::chrono::duration<double, std::milli>(Clock::now() - stopping).count();
        state.SetIterationTime(took / 1000.0);
        stopMs.push_back(took);
    }
    std::sort(stopMs.begin(), stopMs.end());
    state.counters["p50_ms"] = stopMs[stopMs.size() / 2];
    state.counters["max_ms"] = stopMs.back();
}
BENCHMARK(MonitorStopDuringTheWait)->Arg(0)->Arg(1)->Iterations(100)->UseManualTime();

}  // namespace
