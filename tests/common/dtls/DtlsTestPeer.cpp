#include "DtlsTestPeer.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/ssl.h>
#include <mbedtls/ssl_ciphersuites.h>
#include <mbedtls/ssl_cookie.h>
#include <mbedtls/net_sockets.h>
#include <mbedtls/timing.h>

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <random>
#include <stdexcept>

namespace test_common {

struct DtlsTestPeer::Engine {
    mbedtls_entropy_context entropy;
    mbedtls_ctr_drbg_context ctrDrbg;
    mbedtls_ssl_config conf;
    mbedtls_ssl_cookie_ctx cookies;
    mbedtls_ssl_context ssl;
    mbedtls_timing_delay_context timer;
    int cipherSuites[2] = {MBEDTLS_TLS_PSK_WITH_AES_128_GCM_SHA256, 0};

    Engine()
    {
        mbedtls_entropy_init(&entropy);
        mbedtls_ctr_drbg_init(&ctrDrbg);
        mbedtls_ssl_config_init(&conf);
        mbedtls_ssl_cookie_init(&cookies);
        mbedtls_ssl_init(&ssl);
    }

    ~Engine()
    {
        mbedtls_ssl_free(&ssl);
        mbedtls_ssl_cookie_free(&cookies);
        mbedtls_ssl_config_free(&conf);
        mbedtls_ctr_drbg_free(&ctrDrbg);
        mbedtls_entropy_free(&entropy);
    }
};

namespace {

constexpr int PollSliceMs = 50;
constexpr int AbortedByNewClient = MBEDTLS_ERR_NET_RECV_FAILED;

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

}  // namespace

DtlsTestPeer::DtlsTestPeer(Settings settings) : settings_(std::move(settings)), engine_(std::make_unique<Engine>())
{
    socket_ = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(local);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &size) != 0) {
        throw std::runtime_error("DtlsTestPeer: cannot bind a loopback socket");
    }
    port_ = ntohs(local.sin_port);

    Engine& e = *engine_;
    const char* personalisation = "dtls_test_peer";
    if (mbedtls_ctr_drbg_seed(&e.ctrDrbg, mbedtls_entropy_func, &e.entropy,
                              reinterpret_cast<const unsigned char*>(personalisation), std::strlen(personalisation)) != 0 ||
        mbedtls_ssl_config_defaults(&e.conf, MBEDTLS_SSL_IS_SERVER, MBEDTLS_SSL_TRANSPORT_DATAGRAM,
                                    MBEDTLS_SSL_PRESET_DEFAULT) != 0) {
        throw std::runtime_error("DtlsTestPeer: cannot set up the TLS engine");
    }
    mbedtls_ssl_conf_rng(&e.conf, mbedtls_ctr_drbg_random, &e.ctrDrbg);
    mbedtls_ssl_conf_ciphersuites(&e.conf, e.cipherSuites);
    mbedtls_ssl_conf_psk_cb(
        &e.conf,
        [](void* context, mbedtls_ssl_context* ssl, const unsigned char* identity, std::size_t length) {
            return DtlsTestPeer::PskCallback(context, ssl, identity, length);
        },
        this);
    mbedtls_ssl_conf_read_timeout(&e.conf, 100);
    mbedtls_ssl_conf_handshake_timeout(&e.conf, 100, 1000);
    if (settings_.alertOnBadKey) {
        mbedtls_ssl_conf_dtls_badmac_limit(&e.conf, 1);
    }
    if (settings_.cookies) {
        mbedtls_ssl_cookie_setup(&e.cookies, mbedtls_ctr_drbg_random, &e.ctrDrbg);
        mbedtls_ssl_conf_dtls_cookies(&e.conf, mbedtls_ssl_cookie_write, mbedtls_ssl_cookie_check, &e.cookies);
    } else {
        mbedtls_ssl_conf_dtls_cookies(&e.conf, nullptr, nullptr, nullptr);
    }
    if (mbedtls_ssl_setup(&e.ssl, &e.conf) != 0) {
        throw std::runtime_error("DtlsTestPeer: cannot set up the TLS session");
    }
    mbedtls_ssl_set_bio(&e.ssl, this, &DtlsTestPeer::SendCallback, nullptr, &DtlsTestPeer::ReceiveCallback);
    mbedtls_ssl_set_timer_cb(&e.ssl, &e.timer, mbedtls_timing_set_delay, mbedtls_timing_get_delay);
    mThread = std::thread([this] { Run(); });
}

DtlsTestPeer::~DtlsTestPeer()
{
    stop_ = true;
    if (mThread.joinable()) {
        mThread.join();
    }
    if (socket_ >= 0) {
        ::close(socket_);
    }
}

DtlsTestPeer::State DtlsTestPeer::GetState() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mState;
}

bool DtlsTestPeer::WaitUntil(const std::function<bool(const State&)>& condition,
                             std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] { return condition(mState); });
}

void DtlsTestPeer::Update(const std::function<void(State&)>& change)
{
    {
        std::lock_guard<std::mutex> lock(mMutex);
        change(mState);
    }
    mChanged.notify_all();
}

// Receives one datagram from anyone into the pending buffer.
bool DtlsTestPeer::ReceivePending(int timeoutMs)
{
    pollfd descriptor{socket_, POLLIN, 0};
    if (::poll(&descriptor, 1, timeoutMs) <= 0) {
        return false;
    }
    mPending.resize(65536);
    socklen_t size = sizeof(pendingFrom_);
    const ssize_t count =
        ::recvfrom(socket_, mPending.data(), mPending.size(), 0, reinterpret_cast<sockaddr*>(&pendingFrom_), &size);
    if (count < 0) {
        return false;
    }
    mPending.resize(static_cast<std::size_t>(count));
    hasPending_ = true;
    Update([](State& state) { ++state.datagrams; });
    return true;
}

void DtlsTestPeer::Run()
{
    std::mt19937 random(std::random_device{}());
    while (!stop_) {
        if (!hasPending_ && !ReceivePending(PollSliceMs)) {
            continue;
        }
        switch (settings_.behaviour) {
        case Behaviour::Silent:
            hasPending_ = false;
            break;
        case Behaviour::Garbage: {
            std::vector<std::uint8_t> garbage(64);
            for (auto& byte : garbage) {
                byte = static_cast<std::uint8_t>(random());
            }
            ::sendto(socket_, garbage.data(), garbage.size(), 0, reinterpret_cast<sockaddr*>(&pendingFrom_),
                     sizeof(pendingFrom_));
            hasPending_ = false;
            break;
        }
        case Behaviour::Normal:
            RunSession();
            break;
        }
    }
}

void DtlsTestPeer::RunSession()
{
    mbedtls_ssl_context* ssl = &engine_->ssl;
    peer_ = pendingFrom_;
    newClientArrived_ = false;
    mbedtls_ssl_session_reset(ssl);
    if (settings_.cookies) {
        mbedtls_ssl_set_client_transport_id(ssl, reinterpret_cast<const unsigned char*>(&peer_),
                                            sizeof(peer_));
    }
    int result;
    do {
        result = mbedtls_ssl_handshake(ssl);
    } while ((result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE) && !stop_);

    if (result == MBEDTLS_ERR_SSL_HELLO_VERIFY_REQUIRED || stop_) {
        return;
    }
    if (hasPending_ && SameAddress(pendingFrom_, peer_)) {
        hasPending_ = false;  // never retry a session on a datagram it could not use
    }
    if (result != 0) {
        if (result == MBEDTLS_ERR_SSL_INVALID_MAC) {
            mbedtls_ssl_send_alert_message(ssl, MBEDTLS_SSL_ALERT_LEVEL_FATAL, MBEDTLS_SSL_ALERT_MSG_BAD_RECORD_MAC);
        }
        Update([](State& state) { ++state.failedHandshakes; });
        return;
    }
    Update([](State& state) { ++state.handshakes; });
    ReadMessages();
}

void DtlsTestPeer::ReadMessages()
{
    mbedtls_ssl_context* ssl = &engine_->ssl;
    std::vector<std::uint8_t> buffer(16384);
    while (!stop_) {
        const int result = mbedtls_ssl_read(ssl, buffer.data(), buffer.size());
        if (result > 0) {
            std::vector<std::uint8_t> message(buffer.begin(), buffer.begin() + result);
            Update([&](State& state) { state.messages.push_back(std::move(message)); });
            continue;
        }
        if (result == MBEDTLS_ERR_SSL_TIMEOUT || result == MBEDTLS_ERR_SSL_WANT_READ ||
            result == MBEDTLS_ERR_SSL_WANT_WRITE) {
            continue;
        }
        if (result == MBEDTLS_ERR_SSL_PEER_CLOSE_NOTIFY) {
            Update([](State& state) { ++state.closeNotifies; });
        }
        return;
    }
}

int DtlsTestPeer::SendCallback(void* context, const unsigned char* data, std::size_t length)
{
    auto* self = static_cast<DtlsTestPeer*>(context);
    const ssize_t count = ::sendto(self->socket_, data, length, 0, reinterpret_cast<sockaddr*>(&self->peer_),
                                   sizeof(self->peer_));
    return count < 0 ? MBEDTLS_ERR_NET_SEND_FAILED : static_cast<int>(count);
}

// Hands out datagrams of the current client; a datagram from another address
// ends the session and starts the next one.
int DtlsTestPeer::ReceiveCallback(void* context, unsigned char* buffer, std::size_t length, std::uint32_t timeoutMs)
{
    auto* self = static_cast<DtlsTestPeer*>(context);
    auto waited = std::chrono::milliseconds(0);
    const auto limit = std::chrono::milliseconds(timeoutMs == 0 ? 100 : timeoutMs);
    while (!self->hasPending_) {
        if (self->stop_) {
            return MBEDTLS_ERR_NET_RECV_FAILED;
        }
        if (waited >= limit) {
            return MBEDTLS_ERR_SSL_TIMEOUT;
        }
        const auto started = std::chrono::steady_clock::now();
        self->ReceivePending(PollSliceMs);
        waited += std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    }
    if (!SameAddress(self->pendingFrom_, self->peer_)) {
        return AbortedByNewClient;  // the pending datagram stays for the next session
    }
    const std::size_t count = std::min(length, self->mPending.size());
    std::memcpy(buffer, self->mPending.data(), count);
    self->hasPending_ = false;
    return static_cast<int>(count);
}

int DtlsTestPeer::PskCallback(void* context, void* ssl, const unsigned char* identity, std::size_t length)
{
    auto* self = static_cast<DtlsTestPeer*>(context);
    std::string offered(reinterpret_cast<const char*>(identity), length);
    const bool known = offered == self->settings_.identity;
    self->Update([&](State& state) { state.identities.push_back(std::move(offered)); });
    if (!known) {
        return -1;
    }
    const auto& key = self->settings_.key;
    return mbedtls_ssl_set_hs_psk(static_cast<mbedtls_ssl_context*>(ssl), key.data(), key.size());
}

}  // namespace test_common
