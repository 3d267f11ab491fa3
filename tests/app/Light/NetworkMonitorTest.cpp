#include "Source/Light/Monitors/NetlinkPathSource.h"
#include "Source/Light/Monitors/PlatformNetworkMonitor.h"
#include "common/app/AppLogSession.h"
#include "common/files/ScratchFolder.h"
#include "LightSimRig.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"
#include "common/http/RawTcpPeer.h"
#include "common/netns/NetworkNamespace.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

namespace Qir {
namespace {

using corvane::test::NetworkNamespace;

// What the monitor's callbacks reported, in order ("+" connected, "-" disconnected, then the
// wired and wireless flags).
class Events {
public:
    void Add(const std::string& event) {
        {
            std::lock_guard<std::mutex> lock(mutex);
            events.push_back(event);
        }
        changed.notify_all();
    }
    bool WaitFor(std::size_t count) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(10), [&] { return events.size() >= count; });
    }
    std::vector<std::string> Get() {
        std::lock_guard<std::mutex> lock(mutex);
        return events;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
};

// Probes that stay on this machine: nothing listens on the port.
PlatformNetworkMonitor::ProbeSettings LoopbackProbe() {
    PlatformNetworkMonitor::ProbeSettings settings;
    settings.target.host = "127.0.0.1";
    settings.target.port = corvane::test::unused_loopback_port();
    settings.interval = std::chrono::hours(1);
    settings.limit = std::chrono::milliseconds(300);
    return settings;
}

std::string Flags(const char* kind, bool wired, bool wireless) {
    return std::string(kind) + (wired ? "W" : "w") + (wireless ? "F" : "f");
}

// A path source the test drives by hand.
class ScriptedPathSource : public INetworkPathSource {
public:
    bool Start(Update onUpdate) override {
        update = std::move(onUpdate);
        return true;
    }
    void Stop() override {}
    void Report(bool wired, bool wireless) { update(wired, wireless); }

private:
    Update update;
};

TEST(NetworkMonitorTest, FirstReportIsOnlyLoggedAndLaterChangesCarryBothLinks) {
    auto source = std::make_shared<ScriptedPathSource>();
    PlatformNetworkMonitor monitor(source, LoopbackProbe());
    Events events;
    for (const char* name : {"a", "b"}) {
        monitor.AddCallbacks([&, name](bool w, bool f) { events.Add(name + Flags("+", w, f)); },
                             [&, name](bool w, bool f) { events.Add(name + Flags("-", w, f)); });
    }
    source->Report(false, true);   // first report: Wi-Fi up, nothing called
    source->Report(true, true);    // cable plugged in while Wi-Fi stays up
    source->Report(true, true);    // no change
    source->Report(false, true);   // cable out
    source->Report(false, false);  // Wi-Fi gone too
    EXPECT_EQ(events.Get(), (std::vector<std::string>{"a+WF", "b+WF", "a-wF", "b-wF", "a-wf", "b-wf"}));
}

TEST(NetworkMonitorTest, LinksOfANetworkNamespaceComeAndGoThroughRoutingMessages) {
    NetworkNamespace networkNamespace;
    if (!networkNamespace.valid()) {
        GTEST_SKIP() << "no network namespace here: " << networkNamespace.error();
    }
    const auto probe = LoopbackProbe();
    NetworkNamespace::Entered inside(networkNamespace);
    ASSERT_TRUE(inside.ok());
    if (std::system("ip link add eth0 type veth peer name eth0p && ip link add wlan0 type veth peer name wlan0p && "
                    "ip addr add 10.213.7.2/24 dev eth0 && ip addr add 10.213.8.2/24 dev wlan0") != 0) {
        GTEST_SKIP() << "veth links are not available here";
    }
    Events events;
    PlatformNetworkMonitor monitor(std::make_shared<NetlinkPathSource>(), probe);
    monitor.AddCallbacks([&](bool w, bool f) { events.Add(Flags("+", w, f)); },
                         [&](bool w, bool f) { events.Add(Flags("-", w, f)); });

    ASSERT_EQ(std::system("ip link set eth0p up && ip link set eth0 up"), 0);
    ASSERT_TRUE(events.WaitFor(1));
    ASSERT_EQ(std::system("ip link set wlan0p up && ip link set wlan0 up"), 0);
    ASSERT_TRUE(events.WaitFor(2));
    ASSERT_EQ(std::system("ip link set wlan0 down"), 0);
    ASSERT_TRUE(events.WaitFor(3));
    ASSERT_EQ(std::system("ip addr flush dev eth0"), 0);  // up, but without an address: not satisfied
    ASSERT_TRUE(events.WaitFor(4));
    EXPECT_EQ(events.Get(), (std::vector<std::string>{"+Wf", "+WF", "-Wf", "-wf"}));
}

class ReachabilityProbeTest : public ::testing::Test {
protected:
    corvane::test::ScratchFolder logFolder;
    corvane::test::AppLogSession appLog{logFolder.path(), corvane::test::AppLogSession::Output::Shown};
};

TEST_F(ReachabilityProbeTest, AHandshakeIsReachedASilentServerTimesOutAndAClosedPortFails) {
    auto& sim = corvane::test::SimBridge::Get("one-area.json");
    ASSERT_TRUE(sim.Started());
    ReachabilityProbe::Target target;
    target.host = "a1b2c3fffe123456";
    target.port = std::stoi(sim.Port());
    target.resolveTo = "127.0.0.1";
    target.caFile = corvane::test::PkiDir() + "/roots.pem";
    EXPECT_EQ(ReachabilityProbe(target).Check("", std::chrono::seconds(5)), ReachabilityProbe::Result::Reached);
    EXPECT_EQ(ReachabilityProbe(target).Check("lo", std::chrono::seconds(5)), ReachabilityProbe::Result::Reached);

    corvane::test::RawTcpPeer silent(corvane::test::RawTcpPeer::Mode::CloseWithoutReply);
    ReachabilityProbe::Target quiet{"127.0.0.1", silent.port(), "", ""};
    EXPECT_EQ(ReachabilityProbe(quiet).Check("", std::chrono::milliseconds(300)), ReachabilityProbe::Result::TimedOut);
    ReachabilityProbe::Target closed{"127.0.0.1", corvane::test::unused_loopback_port(), "", ""};
    EXPECT_EQ(ReachabilityProbe(closed).Check("", std::chrono::milliseconds(300)), ReachabilityProbe::Result::Failed);

    // The monitor probes the links that are up on every pass and logs a change; destroyed while it
    // waits for the next pass, it ends at once.
    auto source = std::make_shared<ScriptedPathSource>();
    {
        PlatformNetworkMonitor::ProbeSettings settings{target, std::chrono::milliseconds(100), std::chrono::seconds(5)};
        PlatformNetworkMonitor monitor(source, settings);
        monitor.AddCallbacks([](bool, bool) {}, {});
        source->Report(true, false);
        ASSERT_TRUE(corvane::test::Eventually([&] {
            return corvane::test::ScratchFolder::read(Util::GetLogFilePath())
                       .find("wired: 1 wireless: 0 wiredInternet: 1, wirelessInternet: 0") != std::string::npos;
        }));
    }
    const auto start = std::chrono::steady_clock::now();
    {
        PlatformNetworkMonitor::ProbeSettings settings{quiet, std::chrono::hours(1), std::chrono::milliseconds(200)};
        PlatformNetworkMonitor monitor(source, settings);
        monitor.AddCallbacks([](bool, bool) {}, {});
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace
}  // namespace Qir
