#include "Source/Light/Monitors/PlatformNetworkMonitor.h"

#include "Source/Light/Monitors/NetlinkPathSource.h"
#include "Source/Platform/Log.h"

#include <utility>

namespace Qir {

std::shared_ptr<NetworkMonitor> PlatformNetworkMonitor::Create() {
    return Create(std::make_shared<NetlinkPathSource>());
}

std::shared_ptr<NetworkMonitor> PlatformNetworkMonitor::Create(std::shared_ptr<INetworkPathSource> source) {
    return std::make_shared<PlatformNetworkMonitor>(std::move(source));
}

PlatformNetworkMonitor::PlatformNetworkMonitor(std::shared_ptr<INetworkPathSource> pathSource)
    : PlatformNetworkMonitor(std::move(pathSource), ProbeSettings{}) {}

PlatformNetworkMonitor::PlatformNetworkMonitor(std::shared_ptr<INetworkPathSource> pathSource, ProbeSettings settings)
    : source(std::move(pathSource)), probeSettings(std::move(settings)) {}

PlatformNetworkMonitor::~PlatformNetworkMonitor() {
    {
        std::lock_guard<std::mutex> lock(probeMutex);
        stopProbing = true;
    }
    probeWake.notify_all();
    if (probeThread.joinable()) {
        probeThread.join();
    }
    if (source) {
        source->Stop();
    }
}

void PlatformNetworkMonitor::AddCallbacks(const Callback& connected, const Callback& disconnected) {
    NetworkMonitor::AddCallbacks(connected, disconnected);
    std::lock_guard<std::mutex> lock(startMutex);
    if (!listening && source) {
        listening = true;
        source->Start([this](bool wired, bool wireless) { OnPathUpdate(wired, wireless); });
        probeThread = std::thread([this] { ProbeLoop(); });
    }
}

void PlatformNetworkMonitor::ProbeLoop() {
    std::unique_lock<std::mutex> lock(probeMutex);
    for (bool first = true; !stopProbing; first = false) {
        if (!first && probeWake.wait_for(lock, probeSettings.interval, [this] { return stopProbing; })) {
            return;
        }
        lock.unlock();
        if (wirelessConnected) {
            ProbeLink(true);
        }
        if (wiredConnected) {
            ProbeLink(false);
        }
        lock.lock();
    }
}

void PlatformNetworkMonitor::ProbeLink(bool wireless) {
    const auto interfaces = source->SatisfiedInterfaces(wireless);
    const ReachabilityProbe probe(probeSettings.target);
    const auto result = probe.Check(interfaces.empty() ? std::string() : interfaces.front(), probeSettings.limit);
    std::atomic<bool>& flag = wireless ? wirelessInternetIsConnected : wiredInternetIsConnected;
    const bool reached = result == ReachabilityProbe::Result::Reached;
    const bool was = flag.exchange(reached);
    if (was == reached) {
        return;
    }
    if (result == ReachabilityProbe::Result::TimedOut) {
        Util::Print("!Timeout! wired: %d wireless: %d wiredInternet: %d, wirelessInternet: %d\n",
                    wiredConnected.load() ? 1 : 0, wirelessConnected.load() ? 1 : 0,
                    wiredInternetIsConnected.load() ? 1 : 0, wirelessInternetIsConnected.load() ? 1 : 0);
    } else {
        LogStatus();
    }
}

void PlatformNetworkMonitor::LogStatus() const {
    Util::Print("wired: %d wireless: %d wiredInternet: %d, wirelessInternet: %d\n", wiredConnected.load() ? 1 : 0,
                wirelessConnected.load() ? 1 : 0, wiredInternetIsConnected.load() ? 1 : 0,
                wirelessInternetIsConnected.load() ? 1 : 0);
}

void PlatformNetworkMonitor::OnPathUpdate(bool wiredSatisfied, bool wirelessSatisfied) {
    // Wi-Fi first, then wired, as two separate path updates.
    const bool wasWireless = wirelessConnected.exchange(wirelessSatisfied);
    if (!wirelessSatisfied) {
        wirelessInternetIsConnected = false;
    }
    if (!wirelessSeen) {
        wirelessSeen = true;
        LogStatus();
    } else if (wasWireless != wirelessSatisfied) {
        LogStatus();
        if (wirelessSatisfied) {
            NotifyConnected(wiredConnected, true);
        } else {
            NotifyDisconnected(wiredConnected, false);
        }
    }

    const bool wasWired = wiredConnected.exchange(wiredSatisfied);
    if (!wiredSatisfied) {
        wiredInternetIsConnected = false;
    }
    if (!wiredSeen) {
        wiredSeen = true;
        LogStatus();
    } else if (wasWired != wiredSatisfied) {
        LogStatus();
        if (wiredSatisfied) {
            NotifyConnected(true, wirelessConnected);
        } else {
            NotifyDisconnected(false, wirelessConnected);
        }
    }
}

}  // namespace Qir
