#pragma once

#include "qirstream/transport/ClientWrapperBase.h"
#include "qirstream/transport/IClientNotifier.h"
#include "qirstream/transport/IDtlsClient.h"
#include "qirstream/transport/Logger.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace qirstream {

// Drives a client wrapper through Init, Connect and Handshake, sends only while a
// connection is open and tells the notifier about failed handshakes.
//
// Connect, Close and destruction are serialised with each other. Send may come
// from another thread at any time: while a Connect runs it finds the client
// closed and returns at once (it never waits for a handshake), and Close
// never tears the engine down under a Send in progress.
class DTLSClient : public IDtlsClient {
public:
    static constexpr int DefaultMaximumTimeoutMs = 6000;
    static constexpr int DefaultMinimumTimeoutMs = 100;
    static constexpr const char* LogPrefix = "DTLS_CLIENT";
    static constexpr const char* BuildInfo = "DTLS 1.2 PSK client, datagram transport";

    DTLSClient(std::shared_ptr<ClientWrapperBase> wrapper, int maximumTimeoutMs, int minimumTimeoutMs,
               IClientNotifier* notifier, LogFunction logFunction);
    DTLSClient(std::shared_ptr<ClientWrapperBase> wrapper, IClientNotifier* notifier, LogFunction logFunction);
    DTLSClient(std::shared_ptr<ClientWrapperBase> wrapper, IClientNotifier* notifier);
    DTLSClient(std::shared_ptr<ClientWrapperBase> wrapper, int maximumTimeoutMs, int minimumTimeoutMs,
               IClientNotifier* notifier);
    ~DTLSClient() override;

    DTLSClient(const DTLSClient&) = delete;
    DTLSClient& operator=(const DTLSClient&) = delete;

    bool Connect(const char* host, const char* port, const PSKInfo* key) override;
    void Close() override;
    int Send(const unsigned char* data, std::uint32_t length) override;

    bool IsOpen() const { return open_.load(); }

private:
    void CloseLocked();
    void ReleaseFailedAttempt();

    std::shared_ptr<ClientWrapperBase> wrapper_;
    IClientNotifier* notifier_;
    std::atomic<bool> open_{false};
    Logger logger_;
    int maximumTimeoutMs_;
    int minimumTimeoutMs_;
    std::mutex lifecycleMutex_; // Connect, Close, destruction
    std::mutex sendMutex_;      // a Send in the engine versus the switch to closed
};

} // namespace qirstream
