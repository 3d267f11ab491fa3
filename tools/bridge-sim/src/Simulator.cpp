#include "Simulator.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

#include "FixtureLoader.h"

namespace bridgesim {

namespace {

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

Simulator::Simulator(SimOptions options) : mOptions(std::move(options)) {}

Simulator::~Simulator() {
    stop();
}

bool Simulator::loadModel(BridgeModel& model, std::string& error) const {
    if (!mOptions.fixture.empty() && !FixtureLoader::loadFile(mOptions.fixture, model, error))
        return false;
    if (mOptions.pageSize)
        model.pageSize = *mOptions.pageSize;
    // The bridge names the address it is found at.
    if (!mOptions.discoveryHost.empty())
        model.bridge.ipAddress = mOptions.discoveryHost;
    return true;
}

bool Simulator::open(std::string& error) {
    BridgeModel model;
    if (!loadModel(model, error))
        return false;
    mState.reset(model);
    if (mOptions.linkPressed)
        mState.pressLinkButton(std::chrono::seconds(mOptions.linkWindowSeconds));
    if (!mOptions.frameTrace.empty() && !frames_.traceTo(mOptions.frameTrace)) {
        error = "cannot write the frame trace " + mOptions.frameTrace;
        return false;
    }

    certificates_ = std::make_unique<CertificateStore>(lowerCase(model.bridge.id), mOptions.pkiDir);
    certificates_->setDefaultFiles(mOptions.certFile, mOptions.keyFile);
    if (!certificates_->useDefault(error))
        return false;

    if (mOptions.https.enabled) {
        https_ = std::make_unique<HttpsFrontend>(mState, hub_, requests_, faults_, *certificates_, stopSignal_);
        if (!bindListener("https", mOptions.https, https_->bind(mOptions.https.host, mOptions.https.port), error))
            return false;
    }
    if (mOptions.dtls.enabled) {
        dtls_ = std::make_unique<DtlsEndpoint>(mState, receiver_);
        if (!bindListener("dtls", mOptions.dtls, dtls_->bind(mOptions.dtls.host, mOptions.dtls.port), error))
            return false;
    }
    if (mOptions.udp.enabled) {
        udp_ = std::make_unique<UdpEndpoint>(receiver_);
        if (!bindListener("udp", mOptions.udp, udp_->bind(mOptions.udp.host, mOptions.udp.port), error))
            return false;
    }
    if (!mOptions.discoveryHost.empty()) {
        discovery_ = std::make_unique<DiscoveryPeer>(mOptions.discoveryHost, model.bridge);
        if (!discovery_->open(error))
            return false;
    }
    ControlApi::Parts parts{mState,
                            hub_,
                            requests_,
                            faults_,
                            *certificates_,
                            frames_,
                            [this] { return dtls_ ? dtls_->sessionCount() : size_t{0}; },
                            [this](int count) {
                                if (dtls_)
                                    dtls_->dropClientHellos(count);
                            },
                            [this](std::string& resetError) { return reset(resetError); }};
    control_ = std::make_unique<ControlApi>(std::move(parts));
    return bindListener("control", mOptions.control, control_->bind(mOptions.control.host, mOptions.control.port),
                        error);
}

bool Simulator::bindListener(const std::string& name, const SimOptions::Listener& listener, int port,
                             std::string& error) {
    if (port <= 0) {
        error = "cannot listen for " + name + " on " + listener.host + ":" + std::to_string(listener.port);
        return false;
    }
    const bool v6 = listener.host.find(':') != std::string::npos;
    std::printf("%s listening on %s:%d\n", name.c_str(), (v6 ? "[" + listener.host + "]" : listener.host).c_str(),
                port);
    std::fflush(stdout);
    return true;
}

void Simulator::start() {
    if (https_)
        https_->start();
    if (dtls_)
        dtls_->start();
    if (udp_)
        udp_->start();
    control_->start();
    if (discovery_)
        discovery_->start();
}

void Simulator::stop() {
    if (discovery_)
        discovery_->stop();
    stopSignal_.stop();
    hub_.endAll(EventHub::Ending::Close);
    waitForEventStreamsToEnd();
    if (control_)
        control_->stop();
    if (https_)
        https_->stop();
    if (dtls_)
        dtls_->stop();
    if (udp_)
        udp_->stop();
}

// The HTTPS server stops writing a chunked response the moment it is told to stop, before the
// stream's last chunk: the open event streams are given a moment to send it first.
void Simulator::waitForEventStreamsToEnd() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    while (hub_.subscriberCount() > 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool Simulator::reset(std::string& error) {
    std::lock_guard<std::mutex> lock(resetMutex_);
    BridgeModel model;
    if (!loadModel(model, error))
        return false;
    mState.reset(model);
    if (mOptions.linkPressed)
        mState.pressLinkButton(std::chrono::seconds(mOptions.linkWindowSeconds));
    else
        mState.releaseLinkButton();
    requests_.clear();
    faults_.clear();
    frames_.clear();
    if (dtls_)
        dtls_->dropClientHellos(0);
    hub_.endAll(EventHub::Ending::Close);
    stopSignal_.resetHappened();
    return certificates_->useDefault(error);
}

}  // namespace bridgesim
