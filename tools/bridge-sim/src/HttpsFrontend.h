#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

#include "BridgeState.h"
#include "CertificateStore.h"
#include "EventHub.h"
#include "EventStreamEndpoint.h"
#include "FaultInjector.h"
#include "RequestLog.h"
#include "StopSignal.h"
#include "V1Api.h"
#include "V2Api.h"

namespace bridgesim {

// The bridge's HTTPS side: logs every request, applies injected faults, then hands the request
// to the version 1 API, the version 2 API or the event stream.
class HttpsFrontend {
public:
    static constexpr size_t kMaxBodyBytes = 64 * 1024;

    HttpsFrontend(BridgeState& state, EventHub& hub, RequestLog& log, FaultInjector& faults,
                  CertificateStore& certificates, StopSignal& stop);
    ~HttpsFrontend();

    // Binds (port 0 picks a free port); returns the port or -1.
    int bind(const std::string& host, int port);
    void start();
    void stop();

private:
    void route(const httplib::Request& request, httplib::Response& response);
    bool applyFault(const FaultInjector::Rule& rule, const httplib::Request& request, httplib::Response& response);
    void sendEndlessBody(httplib::Response& response);
    void sendTrickled(httplib::Response& response, const HttpReply& reply, int bytesPerSecond);
    void logRequest(const httplib::Request& request);

    BridgeState& mState;
    RequestLog& log_;
    FaultInjector& faults_;
    CertificateStore& certificates_;
    StopSignal& stop_;
    V1Api v1_;
    V2Api v2_;
    EventStreamEndpoint events_;
    std::unique_ptr<httplib::SSLServer> server_;
    std::thread mThread;
};

}  // namespace bridgesim
