#include "Source/Light/PlatformNetworkMonitor.h"

#include "Source/Light/NetlinkPathSource.h"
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
    : source(std::move(pathSource)) {}

PlatformNetworkMonitor::~PlatformNetworkMonitor() {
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
