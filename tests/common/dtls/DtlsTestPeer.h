#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_common {

// A DTLS 1.2 PSK server on 127.0.0.1 (TLS-PSK-WITH-AES-128-GCM-SHA256 only) that
// completes handshakes with one client at a time and records what it receives.
// A new client address abandons the current session, so reconnects are seen.
class DtlsTestPeer {
public:
    enum class Behaviour {
        Normal,   // handshake, then record every application message
        Silent,   // receive and drop every datagram
        Garbage,  // answer every datagram with random bytes
    };

    struct Settings {
        std::string identity;
        std::vector<std::uint8_t> key;  // 16 bytes
        Behaviour behaviour = Behaviour::Normal;
        bool cookies = true;           // HelloVerifyRequest round before the handshake
        bool alertOnBadKey = true;     // a client Finished under another key gets a fatal alert
    };

    struct State {
        std::vector<std::vector<std::uint8_t>> messages;
        std::vector<std::string> identities;  // every identity offered, in order
        int datagrams = 0;
        int handshakes = 0;
        int failedHandshakes = 0;
        int closeNotifies = 0;
    };

    explicit DtlsTestPeer(Settings settings);
    ~DtlsTestPeer();

    DtlsTestPeer(const DtlsTestPeer&) = delete;
    DtlsTestPeer& operator=(const DtlsTestPeer&) = delete;

    std::uint16_t GetPort() const { return port_; }
    const Settings& GetSettings() const { return settings_; }
    State GetState() const;
    // Waits until the condition holds on the recorded state; false on time-out.
    bool WaitUntil(const std::function<bool(const State&)>& condition, std::chrono::milliseconds timeout) const;

    struct Engine;

private:
    void Run();
    bool ReceivePending(int timeoutMs);
    void RunSession();
    void ReadMessages();
    void Update(const std::function<void(State&)>& change);

    friend struct Engine;
    static int SendCallback(void* context, const unsigned char* data, std::size_t length);
    static int ReceiveCallback(void* context, unsigned char* buffer, std::size_t length, std::uint32_t timeoutMs);
    static int PskCallback(void* context, void* ssl, const unsigned char* identity, std::size_t length);

    Settings settings_;
    int socket_ = -1;
    std::uint16_t port_ = 0;
    std::unique_ptr<Engine> engine_;

    sockaddr_in peer_{};
    std::vector<std::uint8_t> mPending;
    sockaddr_in pendingFrom_{};
    bool hasPending_ = false;
    bool newClientArrived_ = false;

    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    State mState;
    std::atomic<bool> stop_{false};
    std::thread mThread;
};

}  // namespace test_common
