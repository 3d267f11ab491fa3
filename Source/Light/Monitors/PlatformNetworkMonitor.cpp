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
    : mSource(std::move(pathSource)), mProbeSettings(std::move(settings)) {}

PlatformNetworkMonitor::~PlatformNetworkMonitor() {
    {
        std::lock_guard<std::mutex> lock(mProbeMutex);
        mStopProbing = true;
    }
    mProbeWake.notify_all();
    if (mProbeThread.joinable()) {
        mProbeThread.join();
    }
    if (mSource) {
        mSource->Stop();
    }
}

void PlatformNetworkMonitor::AddCallbacks(const Callback& connected, const Callback& disconnected) {
    NetworkMonitor::AddCallbacks(connected, disconnected);
    std::lock_guard<std::mutex> lock(mStartMutex);
    if (!mListening && mSource) {
        mListening = true;
        mSource->Start([this](bool wired, bool wireless) { OnPathUpdate(wired, wireless); });
        mProbeThread = std::thread([this] { ProbeLoop(); });
    }
}

void PlatformNetworkMonitor::ProbeLoop() {
    std::unique_lock<std::mutex> lock(mProbeMutex);
    for (bool first = true; !mStopProbing; first = false) {
        if (!first && mProbeWake.wait_for(lock, mProbeSettings.interval, [this] { return mStopProbing; })) {
            return;
        }
        lock.unlock();
        if (mWirelessConnected) {
            ProbeLink(true);
        }
        if (mWiredConnected) {
            ProbeLink(false);
        }
        lock.lock();
    }
}

void PlatformNetworkMonitor::ProbeLink(bool wireless) {
    const auto interfaces = mSource->SatisfiedInterfaces(wireless);
    const ReachabilityProbe probe(mProbeSettings.target);
    const auto result = probe.Check(interfaces.empty() ? std::string() : interfaces.front(), mProbeSettings.limit);
    std::atomic<bool>& flag = wireless ? mWirelessInternetIsConnected : mWiredInternetIsConnected;
    const bool reached = result == ReachabilityProbe::Result::Reached;
    const bool was = flag.exchange(reached);
    if (was == reached) {
        return;
    }
    if (result == ReachabilityProbe::Result::TimedOut) {
        Util::Print("!Timeout! wired: %d wireless: %d wiredInternet: %d, wirelessInternet: %d\n",
                    mWiredConnected.load() ? 1 : 0, mWirelessConnected.load() ? 1 : 0,
                    mWiredInternetIsConnected.load() ? 1 : 0, mWirelessInternetIsConnected.load() ? 1 : 0);
    } else {
        LogStatus();
    }
}

void PlatformNetworkMonitor::LogStatus() const {
    Util::Print("wired: %d wireless: %d wiredInternet: %d, wirelessInternet: %d\n", mWiredConnected.load() ? 1 : 0,
                mWirelessConnected.load() ? 1 : 0, mWiredInternetIsConnected.load() ? 1 : 0,
                mWirelessInternetIsConnected.load() ? 1 : 0);
}

void PlatformNetworkMonitor::OnPathUpdate(bool wiredSatisfied, bool wirelessSatisfied) {
    // Wi-Fi first, then wired, as two separate path updates.
    const bool wasWireless = mWirelessConnected.exchange(wirelessSatisfied);
    if (!wirelessSatisfied) {
        mWirelessInternetIsConnected = false;
    }
    if (!mWirelessSeen) {
        mWirelessSeen = true;
        LogStatus();
    } else if (wasWireless != wirelessSatisfied) {
        LogStatus();
        if (wirelessSatisfied) {
            NotifyConnected(mWiredConnected, true);
        } else {
            NotifyDisconnected(mWiredConnected, false);
        }
    }

    const bool wasWired = mWiredConnected.exchange(wiredSatisfied);
    if (!wiredSatisfied) {
        mWiredInternetIsConnected = false;
    }
    if (!mWiredSeen) {
        mWiredSeen = true;
        LogStatus();
    } else if (wasWired != wiredSatisfied) {
        LogStatus();
        if (wiredSatisfied) {
            NotifyConnected(true, mWirelessConnected);
        } else {
            NotifyDisconnected(false, mWirelessConnected);
        }
    }
}

}  // namespace Qir
