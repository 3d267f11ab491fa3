#include "Source/Light/NetlinkPathSource.h"
#include "Source/Light/PlatformNetworkMonitor.h"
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
    PlatformNetworkMonitor monitor(source);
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
    NetworkNamespace::Entered inside(networkNamespace);
    ASSERT_TRUE(inside.ok());
    if (std::system("ip link add eth0 type veth peer name eth0p && ip link add wlan0 type veth peer name wlan0p && "
                    "ip addr add 10.213.7.2/24 dev eth0 && ip addr add 10.213.8.2/24 dev wlan0") != 0) {
        GTEST_SKIP() << "veth links are not available here";
    }
    Events events;
    PlatformNetworkMonitor monitor(std::make_shared<NetlinkPathSource>());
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

}  // namespace
}  // namespace Qir
