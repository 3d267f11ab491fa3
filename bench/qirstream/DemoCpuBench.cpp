// The demo's process CPU while it streams to the bridge simulator, beside two forked 50 Hz loops
// that run over the same seconds on the same machine: a do-nothing loop that only waits for
// absolute 20 ms deadlines, and the same loop sending one 100-byte loopback datagram per tick
// (the part of a frame that no streaming can avoid). Target: the demo costs at most 1.2 x the
// do-nothing loop. The demo reports its own CPU per second of streaming; the loops' comes from
// their resource usage.
//
// A third loop, on a thread of the benchmark, sends the same 100 bytes per tick as one record of
// an open DTLS session through the SDK's DTLS connector to a loopback peer: the datagram and its
// encryption, which a DTLS stream cannot avoid either. Its figure is that thread's CPU time.

#include "MarkingStreamFactory.h"
#include "common/dtls/DtlsTestPeer.h"
#include "common/sim/BridgeSimProcess.h"
#include "qirstream/model/Bridge.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/transport/DtlsConnector.h"
#include "qirstream/transport/DtlsEntropyProvider.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <string>
#include <thread>

namespace {

using corvane::test::BridgeSimProcess;

constexpr const char* BridgeId = "a1b2c3fffe123456";

std::string Quote(const std::string& text)
{
    return "'" + text + "'";
}

std::string RunCommand(const std::string& command)
{
    std::string output;
    FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
    if (pipe == nullptr) {
        return output;
    }
    char buffer[4096];
    for (std::size_t read; (read = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0;) {
        output.append(buffer, read);
    }
    ::pclose(pipe);
    return output;
}

double UsageMs(const rusage& usage)
{
    const auto ms = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) * 1000.0 + static_cast<double>(time.tv_usec) / 1000.0;
    };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The next absolute deadline of a 50 Hz loop.
timespec NextTick(timespec deadline)
{
    deadline.tv_nsec += 20000000;
    if (deadline.tv_nsec >= 1000000000) {
        deadline.tv_nsec -= 1000000000;
        ++deadline.tv_sec;
    }
    return deadline;
}

// A loopback UDP socket drained by a thread of its own, as a peer would.
class DrainedSocket {
public:
    DrainedSocket()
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
        mThread = std::thread([this] {
            char buffer[2048];
            while (!stop_) {
                ::recv(socket_, buffer, sizeof(buffer), 0);
            }
        });
    }
    ~DrainedSocket()
    {
        stop_ = true;
        mThread.join();
        ::close(socket_);
    }
    std::uint16_t Port() const { return port_; }

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread mThread;
};

// Forks a 50 Hz loop: `seconds` of waking every 20 ms (and, with a port, sending one datagram
// there each time), then it writes its resource usage into the pipe. Only async-signal-safe
// calls run in the child.
pid_t StartBareLoop(int seconds, int pipeOut, std::uint16_t sendPort)
{
    const pid_t pid = ::fork();
    if (pid != 0) {
        return pid;
    }
    int sender = -1;
    if (sendPort != 0) {
        sender = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        remote.sin_port = htons(sendPort);
        ::connect(sender, reinterpret_cast<sockaddr*>(&remote), sizeof(remote));
    }
    const char datagram[100] = {};
    timespec deadline{};
    ::clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (int tick = 0; tick < seconds * 50; ++tick) {
        if (sender >= 0) {
            ::send(sender, datagram, sizeof(datagram), 0);
        }
        deadline = NextTick(deadline);
        while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
        }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    [[maybe_unused]] const auto written = ::write(pipeOut, &usage, sizeof(usage));
    ::_exit(0);
}

double ThreadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

int Quiet(const char*)
{
    return 0;
}

// The 50 Hz loop that writes one DTLS record per tick: connects first, then runs on a thread of
// its own for the given seconds. CpuMsPerSecond is -1 when the session did not open.
class DtlsSendingLoop {
public:
    explicit DtlsSendingLoop(int seconds) : seconds_(seconds)
    {
        auto bridge = std::make_shared<qirstream::Bridge>(BridgeId, "127.0.0.1", true,
                                                          std::make_shared<qirstream::BridgeSettings>());
        bridge->SetModelId("KWZ002");
        bridge->SetApiversion("1.62.0");
        bridge->SetSwversion("1962097030");
        bridge->SetAppId("bench-app-id");
        bridge->SetClientKey(bench::ClientKey);
        if (!connector_.Connect(bridge, peer_.GetPort())) {
            return;
        }
        mThread = std::thread([this] { Run(); });
    }
    ~DtlsSendingLoop()
    {
        if (mThread.joinable()) {
            mThread.join();
        }
        connector_.Disconnect();
    }
    // Waits for the loop's end.
    double CpuMsPerSecond()
    {
        if (!mThread.joinable()) {
            return -1.0;
        }
        mThread.join();
        return cpuMs_ / seconds_;
    }

private:
    void Run()
    {
        const std::uint8_t record[100] = {};
        const double startMs = ThreadCpuMs();
        timespec deadline{};
        ::clock_gettime(CLOCK_MONOTONIC, &deadline);
        for (int tick = 0; tick < seconds_ * 50; ++tick) {
            connector_.Send(record, sizeof(record));
            deadline = NextTick(deadline);
            while (::clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) != 0) {
            }
        }
        cpuMs_ = ThreadCpuMs() - startMs;
    }

    test_common::DtlsTestPeer peer_{{"bench-app-id", bench::KeyBytes}};
    qirstream::DtlsConnector connector_{std::make_shared<qirstream::DtlsEntropyProvider>(), &Quiet};
    const int seconds_;
    double cpuMs_ = 0.0;
    std::thread mThread;
};

// The number after "cpu: " in the demo's summary, in ms per second of streaming; -1 without one.
double DemoCpuMsPerSecond(const std::string& output)
{
    const auto at = output.find("  cpu: ");
    return at == std::string::npos ? -1.0 : std::atof(output.c_str() + at + 7);
}

// range(0): seconds of streaming.
void DemoCpuBesideBareLoop(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    const std::string pki = corvane::test::bridge_sim_pki(BridgeId);
    BridgeSimProcess sim(corvane::test::bridge_sim_binary(), pki,
                         {"--fixture", corvane::test::bridge_sim_fixture("two-free-areas.json")},
                         BridgeSimProcess::Dtls::on);
    if (!sim.started()) {
        state.SkipWithError("the simulator did not start");
        return;
    }
    char pattern[] = "/tmp/corvane-demo-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        state.SkipWithError("no data folder");
        return;
    }
    const std::string folder = pattern;
    // CORVANE_DEMO_BINARY names another build of the demo to measure (an earlier one, say).
    const char* demo = std::getenv("CORVANE_DEMO_BINARY");
    const std::string binary = demo != nullptr ? demo : std::string(CORVANE_BINARY_DIR) + "/bin/qirstream-demo";
    const std::string command = Quote(binary) + " --ip 127.0.0.1:" +
                                std::to_string(sim.port("https")) + " --stream-port " +
                                std::to_string(sim.port("dtls")) + " --root " + Quote(pki + "/roots.pem") +
                                " --data " + Quote(folder) + " --link-timeout 60 --seconds ";
    // The first run pairs (the button is held for it) and warms the caches.
    sim.control("POST", "/control/linkbutton", "{\"seconds\":120}");
    RunCommand(command + "2");

    double demoMsPerSecond = -1.0;
    double bareMsPerSecond = 0.0;
    double sendingMsPerSecond = 0.0;
    double dtlsSendingMsPerSecond = 0.0;
    DrainedSocket peer;
    for (auto _ : state) {
        int bareFds[2];
        int sendingFds[2];
        if (::pipe(bareFds) != 0 || ::pipe(sendingFds) != 0) {
            state.SkipWithError("no pipe");
            break;
        }
        const pid_t bare = StartBareLoop(seconds, bareFds[1], 0);
        const pid_t sending = StartBareLoop(seconds, sendingFds[1], peer.Port());
        DtlsSendingLoop dtlsSending(seconds);
        const std::string output = RunCommand(command + std::to_string(seconds));
        dtlsSendingMsPerSecond = dtlsSending.CpuMsPerSecond();
        rusage bareUsage{};
        rusage sendingUsage{};
        const bool gotBare = ::read(bareFds[0], &bareUsage, sizeof(bareUsage)) == sizeof(bareUsage);
        const bool gotSending = ::read(sendingFds[0], &sendingUsage, sizeof(sendingUsage)) == sizeof(sendingUsage);
        ::waitpid(bare, nullptr, 0);
        ::waitpid(sending, nullptr, 0);
        for (int fd : {bareFds[0], bareFds[1], sendingFds[0], sendingFds[1]}) {
            ::close(fd);
        }
        demoMsPerSecond = DemoCpuMsPerSecond(output);
        if (dtlsSendingMsPerSecond < 0.0) {
            state.SkipWithError("the DTLS sending loop did not connect");
            break;
        }
        if (demoMsPerSecond < 0.0 || !gotBare || !gotSending) {
            state.SkipWithError(("no figure from the demo: " + output.substr(0, 400)).c_str());
            break;
        }
        bareMsPerSecond = UsageMs(bareUsage) / seconds;
        sendingMsPerSecond = UsageMs(sendingUsage) / seconds;
    }
    std::system(("rm -rf " + Quote(folder)).c_str());
    state.counters["demo_cpu_ms_per_s"] = demoMsPerSecond;
    state.counters["bare_cpu_ms_per_s"] = bareMsPerSecond;
    state.counters["sending_loop_cpu_ms_per_s"] = sendingMsPerSecond;
    state.counters["ratio"] = bareMsPerSecond > 0.0 ? demoMsPerSecond / bareMsPerSecond : 0.0;
    state.counters["ratio_to_sending_loop"] = sendingMsPerSecond > 0.0 ? demoMsPerSecond / sendingMsPerSecond : 0.0;
    state.counters["dtls_sending_loop_cpu_ms_per_s"] = dtlsSendingMsPerSecond;
    state.counters["ratio_to_dtls_sending_loop"] =
        dtlsSendingMsPerSecond > 0.0 ? demoMsPerSecond / dtlsSendingMsPerSecond : 0.0;
}
BENCHMARK(DemoCpuBesideBareLoop)->Arg(20)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
