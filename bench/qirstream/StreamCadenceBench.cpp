// The cadence of the stream's own render thread as a receiver sees it, beside a bare 50 Hz loop
// (absolute deadlines on the steady clock, one datagram per tick) that runs at the same time on
// the same machine, so both meet the same load. Targets: 50 +/- 0.5 frames per second at the
// receiver, a p99 gap at most 1.1 x the bare loop's, and no drift (the frames keep to the
// 20 ms grid: drift_ms is how far the last frame is from where the grid puts it).

#include "MarkingStreamFactory.h"

#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Color.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/TimeManager.h"
#include "qirstream/transport/Stream.h"
#include "qirstream/transport/StreamSettings.h"
#include "qirstream/transport/UdpConnector.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace qirstream;
using Clock = std::chrono::steady_clock;

constexpr double PeriodMs = 20.0;

struct CadenceAppSettings {
    std::int32_t GetActivationOverride() const { return 1; }
};

std::shared_ptr<Bridge> TwoLightBridge()
{
    auto bridge = std::make_shared<Bridge>("c0ffeefffe000001", "127.0.0.1", true, std::make_shared<BridgeSettings>());
    bridge->SetModelId("KWZ002");
    bridge->SetApiversion("1.62.0");
    bridge->SetSwversion("1962097030");
    bridge->SetUser("application-key");
    bridge->SetAppId("bench-app-id");
    bridge->SetIsAuthorized(true);
    bridge->SetClientKey(bench::ClientKey);
    auto group = std::make_shared<Group>();
    group->SetId("5e0c7d3a-0b8e-4f4a-9d3c-2a1b0c9d8e7f");
    for (int channel = 0; channel < 2; ++channel) {
        auto light = std::make_shared<Light>();
        light->SetId(std::to_string(channel));
        group->GetLights()->push_back(light);
    }
    bridge->GetGroups()->push_back(group);
    bridge->SelectGroup(group->GetId());
    return bridge;
}

// A loopback UDP socket whose thread notes the arrival time of every datagram.
class ArrivalRecorder {
public:
    ArrivalRecorder()
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(local);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size);
        port_ = ntohs(local.sin_port);
        timeval timeout{0, 100000};
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
        arrivals_.reserve(100000);
        mThread = std::thread([this] { Receive(); });
    }
    ~ArrivalRecorder()
    {
        stop_ = true;
        mThread.join();
        ::close(socket_);
    }
    std::uint16_t Port() const { return port_; }
    std::vector<Clock::time_point> Arrivals()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return arrivals_;
    }

private:
    void Receive()
    {
        char buffer[2048];
        while (!stop_) {
            if (::recv(socket_, buffer, sizeof(buffer), 0) > 0) {
                const auto now = Clock::now();
                std::lock_guard<std::mutex> lock(mMutex);
                arrivals_.push_back(now);
            }
        }
    }

    int socket_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mMutex;
    std::vector<Clock::time_point> arrivals_;
    std::thread mThread;
};

// The reference: one datagram every 20 ms on absolute steady-clock deadlines.
class BareLoop {
public:
    explicit BareLoop(std::uint16_t port)
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        remote.sin_port = htons(port);
        ::connect(socket_, reinterpret_cast<sockaddr*>(&remote), sizeof(remote));
        mThread = std::thread([this] { Run(); });
    }
    ~BareLoop()
    {
        stop_ = true;
        mThread.join();
        ::close(socket_);
    }

private:
    void Run()
    {
        const char tick[32] = {};
        auto deadline = Clock::now();
        while (!stop_) {
            ::send(socket_, tick, sizeof(tick), 0);
            deadline += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(deadline);
        }
    }

    int socket_ = -1;
    std::atomic<bool> stop_{false};
    std::thread mThread;
};

struct Cadence {
    double framesPerSecond = 0.0;
    double p50GapMs = 0.0;
    double p99GapMs = 0.0;
    double maxGapMs = 0.0;
    double driftMs = 0.0;
};

Cadence Measure(const std::vector<Clock::time_point>& arrivals, Clock::time_point from, Clock::time_point until)
{
    std::vector<Clock::time_point> window;
    std::copy_if(arrivals.begin(), arrivals.end(), std::back_inserter(window),
                 [&](Clock::time_point at) { return at >= from && at <= until; });
    Cadence cadence;
    if (window.size() < 3) {
        return cadence;
    }
    std::vector<double> gaps;
    for (std::size_t i = 1; i < window.size(); ++i) {
        gaps.push_back(std::chrono::duration<double, std::milli>(window[i] - window[i - 1]).count());
    }
    const double spanMs = std::chrono::duration<double, std::milli>(window.back() - window.front()).count();
    cadence.framesPerSecond = static_cast<double>(gaps.size()) / spanMs * 1000.0;
    cadence.driftMs = spanMs - static_cast<double>(gaps.size()) * PeriodMs;
    std::sort(gaps.begin(), gaps.end());
    const auto at = [&](double q) { return gaps[static_cast<std::size_t>(q * static_cast<double>(gaps.size() - 1))]; };
    cadence.p50GapMs = at(0.50);
    cadence.p99GapMs = at(0.99);
    cadence.maxGapMs = gaps.back();
    return cadence;
}

// range(0): seconds of streaming measured (after one second of warm-up).
void StreamCadenceBesideBareLoop(benchmark::State& state)
{
    const auto seconds = std::chrono::seconds(state.range(0));
    Cadence stream;
    Cadence bare;
    for (auto _ : state) {
        ArrivalRecorder streamReceiver;
        ArrivalRecorder bareReceiver;
        auto settings = std::make_shared<StreamSettings>();
        settings->SetStreamingPort(streamReceiver.Port());
        Stream session(settings, std::make_shared<CadenceAppSettings>(), std::make_shared<TimeManager>(),
                       std::make_shared<UdpConnector>(), std::make_shared<bench::MarkingFactory>());
        auto bridge = TwoLightBridge();
        auto lights = bridge->FindSelectedGroup()->GetLights();
        int frame = 0;
        session.SetRenderCallback([&] {
            ++frame;
            for (std::size_t i = 0; i < lights->size(); ++i) {
                (*lights)[i]->SetColor(Color((frame + i) % 100 / 100.0, 0.5, 0.25));
            }
        });
        if (!session.StartWithRenderThread(bridge)) {
            state.SkipWithError("the stream did not start");
            return;
        }
        BareLoop reference(bareReceiver.Port());
        const auto from = Clock::now() + std::chrono::seconds(1);
        const auto until = from + seconds;
        std::this_thread::sleep_until(until + std::chrono::milliseconds(50));
        session.Stop();
        stream = Measure(streamReceiver.Arrivals(), from, until);
        bare = Measure(bareReceiver.Arrivals(), from, until);
    }
    state.counters["stream_fps"] = stream.framesPerSecond;
    state.counters["bare_fps"] = bare.framesPerSecond;
    state.counters["stream_p50_gap_ms"] = stream.p50GapMs;
    state.counters["stream_p99_gap_ms"] = stream.p99GapMs;
    state.counters["bare_p99_gap_ms"] = bare.p99GapMs;
    state.counters["stream_max_gap_ms"] = stream.maxGapMs;
    state.counters["bare_max_gap_ms"] = bare.maxGapMs;
    state.counters["p99_gap_ratio"] = bare.p99GapMs > 0.0 ? stream.p99GapMs / bare.p99GapMs : 0.0;
    state.counters["stream_drift_ms"] = stream.driftMs;
    state.counters["bare_drift_ms"] = bare.driftMs;
}
BENCHMARK(StreamCadenceBesideBareLoop)->Arg(20)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// The drift check runs for ten minutes of wall time, so it joins the run only on request:
// CORVANE_BENCH_DRIFT=1 qirstream_bench --benchmark_filter=StreamCadenceBesideBareLoop/600
[[maybe_unused]] const bool driftRegistered = [] {
    if (std::getenv("CORVANE_BENCH_DRIFT") != nullptr) {
        benchmark::RegisterBenchmark("StreamCadenceBesideBareLoop", StreamCadenceBesideBareLoop)
            ->Arg(600)
            ->Iterations(1)
            ->UseRealTime()
            ->Unit(benchmark::kSecond);
    }
    return true;
}();

}  // namespace
