#pragma once

#include <chrono>
#include <memory>
#include <mutex>
#include <string>

#include "BridgeModel.h"
#include "BridgeState.h"
#include "CertificateStore.h"
#include "ControlApi.h"
#include "DiscoveryPeer.h"
#include "DtlsEndpoint.h"
#include "EventHub.h"
#include "FaultInjector.h"
#include "FrameLog.h"
#include "HttpsFrontend.h"
#include "RequestLog.h"
#include "SimOptions.h"
#include "StopSignal.h"
#include "StreamReceiver.h"
#include "UdpEndpoint.h"

namespace bridgesim {

// The whole bridge: its state and every listener the options ask for.
class Simulator {
public:
    explicit Simulator(SimOptions options);
    ~Simulator();

    // Loads the fixture, picks the certificate and binds every listener. On success prints one
    // line per listener ("<name> listening on HOST:PORT").
    bool open(std::string& error);
    void start();
    void stop();

private:
    bool loadModel(BridgeModel& model, std::string& error) const;
    bool reset(std::string& error);
    void waitForEventStreamsToEnd();
    bool bindListener(const std::string& name, const SimOptions::Listener& listener, int port, std::string& error);

    SimOptions mOptions;
    EventHub hub_{std::chrono::milliseconds(mOptions.eventMomentMs)};
    BridgeState mState{hub_};
    RequestLog requests_;
    FaultInjector faults_;
    FrameLog frames_;
    StopSignal stopSignal_;
    StreamReceiver receiver_{mState, frames_};
    std::unique_ptr<CertificateStore> certificates_;
    std::unique_ptr<HttpsFrontend> https_;
    std::unique_ptr<DtlsEndpoint> dtls_;
    std::unique_ptr<UdpEndpoint> udp_;
    std::unique_ptr<ControlApi> control_;
    std::unique_ptr<DiscoveryPeer> discovery_;
    std::mutex resetMutex_;
};

}  // namespace bridgesim
