#pragma once

#include "Source/Light/Monitors/INetworkPathSource.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace Qir {

// Link states from the kernel's routing messages (rtnetlink: links and IPv4 addresses) of the
// network namespace in which Start is called. A path is satisfied when an interface of its kind
// is up and running with an IPv4 address. Interfaces are sorted by the sysfs classifier (Wi-Fi
// devices and "wl" names are wireless, other real interfaces wired; loopback and virtual links
// count for neither).
class NetlinkPathSource : public INetworkPathSource {
public:
    // Kind of an interface by name: 1 wired, 2 Wi-Fi, anything else ignored.
    using Classifier = std::function<int(const std::string& name)>;

    explicit NetlinkPathSource(Classifier classifier = DefaultClassifier());
    ~NetlinkPathSource() override;

    bool Start(Update update) override;
    void Stop() override;

    std::vector<std::string> SatisfiedInterfaces(bool wireless) const override;

    static Classifier DefaultClassifier();

private:
    void Run();
    void Report();

    Classifier mClassifier;
    Update mUpdate;
    int mNetlinkFd = -1;
    int mWakeFd = -1;
    mutable std::mutex mInterfaceMutex;
    std::vector<std::string> mWiredInterfaces;
    std::vector<std::string> mWirelessInterfaces;
    std::thread mWorker;
};

}  // namespace Qir
