#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/model/Color.h"
#include "qirstream/model/Group.h"
#include "qirstream/model/Light.h"
#include "qirstream/model/TimeManager.h"
#include "qirstream/transport/DtlsConnector.h"
#include "qirstream/transport/DtlsEntropyProvider.h"
#include "qirstream/transport/Stream.h"
#include "qirstream/transport/UdpConnector.h"

#include "MarkingStreamFactory.h"
#include "common/dtls/DtlsTestPeer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

using namespace qirstream;


struct BenchAppSettings {
    std::int32_t GetActivationOverride() const { return 2; }
};


std::shared_ptr<Bridge> TwentyChannelBridge()
{
    auto bridge = std::make_shared<Bridge>("021234fffe4a5b6c", "127.0.0.1", true, std::make_shared<BridgeSettings>());
    bridge->SetModelId("KWZ002");
    bridge->SetApiversion("1.50.0");
    bridge->SetSwversion("1960000000");
    bridge->SetUser("application-key");
    bridge->SetAppId("bench-app-id");
    bridge->SetIsAuthorized(true);
    bridge->SetClientKey(bench::ClientKey);
    auto group = std::make_shared<Group>();
    group->SetId("1a8d99cc-967b-44f2-9202-43f976c0fa6b");
    for (int channel = 0; channel < 20; ++channel) {
        auto light = std::make_shared<Light>();
        light->SetId(std::to_string(channel));
        group->GetLights()->push_back(light);
    }
    bridge->GetGroups()->push_back(group);
    bridge->SelectGroup(group->GetId());
    return bridge;
}

// A loopback UDP socket that only has to exist; the kernel queues and drops.
class UdpSink {
public:
    UdpSink()
    {
        socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(local);
        ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size);
        port_ = ntohs(local.sin_port);
    }
    ~UdpSink() { ::close(socket_); }
    std::uint16_t Port() const { return port_; }

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

int Quiet(const char*)
{
    return 0;
}

void ReportPercentiles(benchmark::State& state, std::vector<double>& samplesUs)
{
    if (samplesUs.empty()) {
        return;
    }
    std::sort(samplesUs.begin(), samplesUs.end());
    const auto at = [&](double q) { return samplesUs[static_cast<std::size_t>(q * (samplesUs.size() - 1))]; };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    state.counters["max_us"] = samplesUs.back();
}

// One frame as the application makes it: render callback colouring 20 channels,
// message, send. Targets: p99 at most 300 us over UDP and 500 us over DTLS.
void RunFrames(benchmark::State& state, const std::shared_ptr<IConnector>& connector, std::uint16_t port)
{
    auto settings = std::make_shared<StreamSettings>();
    settings->SetStreamingPort(port);
    auto stream = std::make_unique<Stream>(settings, std::make_shared<BenchAppSettings>(),
                                           std::make_shared<TimeManager>(), connector,
                                           std::make_shared<bench::MarkingFactory>());
    auto bridge = TwentyChannelBridge();
    if (!stream->Start(bridge)) {
        state.SkipWithError("the stream did not start");
        return;
    }
    auto lights = bridge->FindSelectedGroup()->GetLights();
    int frame = 0;
    stream->SetRenderCallback([&] {
        for (std::size_t i = 0; i < lights->size(); ++i) {
            (*lights)[i]->SetColor(Color((frame + i) % 100 / 100.0, 0.5, 0.25));
        }
    });
    std::vector<double> samples;
    samples.reserve(200000);
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        stream->RenderFrame();
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
        ++frame;
    }
    stream->Stop();
    ReportPercentiles(state, samples);
}

void FrameOverUdp(benchmark::State& state)
{
    UdpSink sink;
    RunFrames(state, std::make_shared<UdpConnector>(), sink.Port());
}
BENCHMARK(FrameOverUdp)->Iterations(20000)->Unit(benchmark::kMicrosecond);

void FrameOverDtls(benchmark::State& state)
{
    test_common::DtlsTestPeer peer({"bench-app-id", bench::KeyBytes});
    RunFrames(state, std::make_shared<DtlsConnector>(std::make_shared<DtlsEntropyProvider>(), &Quiet), peer.GetPort());
}
BENCHMARK(FrameOverDtls)->Iterations(20000)->Unit(benchmark::kMicrosecond);

// A full DTLS 1.2 PSK handshake with the loopback peer (cookie round included). Target: 50 ms.
void DtlsHandshake(benchmark::State& state)
{
    test_common::DtlsTestPeer peer({"bench-app-id", bench::KeyBytes});
    DtlsConnector connector(std::make_shared<DtlsEntropyProvider>(), &Quiet);
    auto bridge = TwentyChannelBridge();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        if (!connector.Connect(bridge, peer.GetPort())) {
            state.SkipWithError("handshake failed");
            break;
        }
        samples.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - started).count());
    }
    ReportPercentiles(state, samples);
}
BENCHMARK(DtlsHandshake)->Iterations(50)->Unit(benchmark::kMillisecond);

}  // namespace
