#pragma once

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "BridgeState.h"
#include "CertificateStore.h"
#include "DtlsEndpoint.h"
#include "EventHub.h"
#include "FaultInjector.h"
#include "FrameLog.h"
#include "RequestLog.h"

namespace bridgesim {

// Plain HTTP on its own loopback port, for tests to drive the bridge: the link button, events,
// faults, the certificate, the request and frame logs, reset. Routes are listed in --help.
class ControlApi {
public:
    struct Parts {
        BridgeState& state;
        EventHub& hub;
        RequestLog& requests;
        FaultInjector& faults;
        CertificateStore& certificates;
        FrameLog& frames;
        std::function<size_t()> dtlsSessions;
        std::function<void(int)> dropClientHellos;
        std::function<bool(std::string&)> reset;
    };

    explicit ControlApi(Parts parts);
    ~ControlApi();

    int bind(const std::string& host, int port);
    void start();
    void stop();

private:
    void routes();
    std::string stateJson() const;

    Parts parts_;
    httplib::Server server_;
    std::thread mThread;
};

}  // namespace bridgesim
