#pragma once

#include <netinet/in.h>
#include <openssl/ssl.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>

#include "BridgeState.h"
#include "StreamReceiver.h"

namespace bridgesim {

// The entertainment stream endpoint: DTLS 1.2 with a pre-shared key (the paired application's
// client key; identity: its username or its application id), cipher suite
// TLS-PSK-WITH-AES-128-GCM-SHA256, with a cookie exchange. One UDP socket serves every peer;
// each session runs OpenSSL over memory buffers.
class DtlsEndpoint {
public:
    DtlsEndpoint(BridgeState& state, StreamReceiver& receiver);
    ~DtlsEndpoint();

    int bind(const std::string& host, int port);
    void start();
    void stop();
    size_t sessionCount() const { return sessionCount_; }
    // The next `count` ClientHellos are lost, as on a network that drops datagrams: the peer's
    // handshake goes on only when it sends them again.
    void dropClientHellos(int count) { mHellosToDrop = count; }

private:
    struct Session {
        SSL* ssl = nullptr;
        sockaddr_storage peer{};
        socklen_t peerLength = 0;
        std::string peerText;
        std::string identity;
        bool established = false;
        std::chrono::steady_clock::time_point lastActive;
        ~Session();
    };

    static unsigned int pskCallback(SSL* ssl, const char* identity, unsigned char* psk, unsigned int maxLength);
    static int makeCookie(SSL* ssl, unsigned char* cookie, unsigned int* length);
    static int checkCookie(SSL* ssl, const unsigned char* cookie, unsigned int length);

    void loop();
    void onDatagram(const std::string& bytes, const sockaddr_storage& peer, socklen_t peerLength);
    std::unique_ptr<Session> newSession(const sockaddr_storage& peer, socklen_t peerLength,
                                        const std::string& peerText);
    void drive(Session& session);
    void flush(Session& session);
    // Sends what the engine has queued, then ends the session unless `error` only asks for more data.
    void flushOrDrop(Session& session, int error);
    void serviceTimers();
    std::string cookieFor(const std::string& peerText) const;

    BridgeState& mState;
    StreamReceiver& receiver_;
    SSL_CTX* mContext = nullptr;
    int socket_ = -1;
    int mWake[2] = {-1, -1};
    std::thread mThread;
    std::atomic<bool> mRunning{false};
    std::atomic<size_t> sessionCount_{0};
    std::atomic<int> mHellosToDrop{0};
    std::map<std::string, std::unique_ptr<Session>> sessions_;
    unsigned char cookieSecret_[32] = {};
};

}  // namespace bridgesim
