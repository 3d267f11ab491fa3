#include "DtlsEndpoint.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "NetAddress.h"

namespace bridgesim {

namespace {

constexpr size_t kMaxSessions = 64;
constexpr auto kHandshakeTimeout = std::chrono::seconds(15);
constexpr auto kIdleTimeout = std::chrono::seconds(30);
constexpr long kMtu = 1400;

std::vector<unsigned char> fromHex(const std::string& text) {
    std::vector<unsigned char> out;
    if (text.size() % 2 != 0)
        return out;
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(text.substr(i, 2).c_str(), "%2x", &value) != 1)
            return {};
        out.push_back(static_cast<unsigned char>(value));
    }
    return out;
}

DtlsEndpoint* endpointOf(SSL* ssl) {
    return static_cast<DtlsEndpoint*>(SSL_CTX_get_app_data(SSL_get_SSL_CTX(ssl)));
}

}  // namespace

DtlsEndpoint::Session::~Session() {
    if (ssl)
        SSL_free(ssl);
}

DtlsEndpoint::DtlsEndpoint(BridgeState& state, StreamReceiver& receiver) : mState(state), receiver_(receiver) {
    RAND_bytes(cookieSecret_, sizeof(cookieSecret_));
    mContext = SSL_CTX_new(DTLS_server_method());
    SSL_CTX_set_min_proto_version(mContext, DTLS1_2_VERSION);
    SSL_CTX_set_max_proto_version(mContext, DTLS1_2_VERSION);
    SSL_CTX_set_cipher_list(mContext, "PSK-AES128-GCM-SHA256");
    SSL_CTX_set_psk_server_callback(mContext, pskCallback);
    SSL_CTX_set_cookie_generate_cb(mContext, makeCookie);
    SSL_CTX_set_cookie_verify_cb(mContext, checkCookie);
    SSL_CTX_set_app_data(mContext, this);
}

DtlsEndpoint::~DtlsEndpoint() {
    stop();
    sessions_.clear();
    if (socket_ >= 0)
        ::close(socket_);
    for (int fd : mWake) {
        if (fd >= 0)
            ::close(fd);
    }
    SSL_CTX_free(mContext);
}

int DtlsEndpoint::bind(const std::string& host, int port) {
    socket_ = NetAddress::bindUdp(host, port);
    if (socket_ < 0 || ::pipe2(mWake, O_CLOEXEC | O_NONBLOCK) != 0)
        return -1;
    return NetAddress::localPort(socket_);
}

void DtlsEndpoint::start() {
    mRunning = true;
    mThread = std::thread([this] { loop(); });
}

void DtlsEndpoint::stop() {
    if (!mThread.joinable())
        return;
    mRunning = false;
    const char byte = 0;
    [[maybe_unused]] auto written = ::write(mWake[1], &byte, 1);
    mThread.join();
}

void DtlsEndpoint::loop() {
    std::vector<char> buffer(65536);
    while (mRunning) {
        pollfd fds[2] = {{socket_, POLLIN, 0}, {mWake[0], POLLIN, 0}};
        if (::poll(fds, 2, 50) < 0)
            continue;
        if (fds[1].revents)
            break;
        if (fds[0].revents & POLLIN) {
            sockaddr_storage peer{};
            socklen_t peerLength = sizeof(peer);
            const ssize_t size = ::recvfrom(socket_, buffer.data(), buffer.size(), MSG_DONTWAIT,
                                            reinterpret_cast<sockaddr*>(&peer), &peerLength);
            if (size > 0)
                onDatagram(std::string(buffer.data(), static_cast<size_t>(size)), peer, peerLength);
        }
        serviceTimers();
        sessionCount_ = sessions_.size();
    }
    for (auto& [peer, session] : sessions_) {
        if (session->established) {
            SSL_shutdown(session->ssl);
            flush(*session);
        }
    }
}

std::unique_ptr<DtlsEndpoint::Session> DtlsEndpoint::newSession(const sockaddr_storage& peer, socklen_t peerLength,
                                                                const std::string& peerText) {
    auto session = std::make_unique<Session>();
    session->ssl = SSL_new(mContext);
    BIO* in = BIO_new(BIO_s_mem());
    BIO* out = BIO_new(BIO_s_mem());
    BIO_set_mem_eof_return(in, -1);
    BIO_set_mem_eof_return(out, -1);
    SSL_set_bio(session->ssl, in, out);
    SSL_set_options(session->ssl, SSL_OP_COOKIE_EXCHANGE | SSL_OP_NO_QUERY_MTU);
    SSL_set_mtu(session->ssl, kMtu);
    SSL_set_accept_state(session->ssl);
    session->peer = peer;
    session->peerLength = peerLength;
    session->peerText = peerText;
    session->lastActive = std::chrono::steady_clock::now();
    SSL_set_app_data(session->ssl, session.get());
    return session;
}

void DtlsEndpoint::onDatagram(const std::string& bytes, const sockaddr_storage& peer, socklen_t peerLength) {
    const std::string peerText = NetAddress::text(peer);
    auto it = sessions_.find(peerText);
    // A ClientHello (handshake record of epoch 0) on an open session starts the peer over.
    const bool clientHello = bytes.size() > 13 && bytes[0] == 22 && bytes[3] == 0 && bytes[4] == 0 && bytes[13] == 1;
    if (clientHello && mHellosToDrop.load() > 0) {
        --mHellosToDrop;
        return;
    }
    if (it != sessions_.end() && it->second->established && clientHello) {
        sessions_.erase(it);
        it = sessions_.end();
    }
    if (it == sessions_.end()) {
        if (sessions_.size() >= kMaxSessions || !clientHello)
            return;
        it = sessions_.emplace(peerText, newSession(peer, peerLength, peerText)).first;
    }
    Session& session = *it->second;
    session.lastActive = std::chrono::steady_clock::now();
    BIO_write(SSL_get_rbio(session.ssl), bytes.data(), static_cast<int>(bytes.size()));
    drive(session);
    if (!session.ssl)
        sessions_.erase(peerText);
}

void DtlsEndpoint::drive(Session& session) {
    if (!session.established) {
        const int result = SSL_do_handshake(session.ssl);
        if (result == 1) {
            // Not printed: a parent that stopped reading our output after "ready" would block us.
            session.established = true;
        } else {
            flushOrDrop(session, SSL_get_error(session.ssl, result));
            return;
        }
    }
    std::vector<char> plain(65536);
    for (;;) {
        const int size = SSL_read(session.ssl, plain.data(), static_cast<int>(plain.size()));
        if (size > 0) {
            receiver_.receive("dtls", session.peerText, session.identity,
                              std::string(plain.data(), static_cast<size_t>(size)));
            continue;
        }
        const int error = SSL_get_error(session.ssl, size);
        if (error == SSL_ERROR_ZERO_RETURN)
            SSL_shutdown(session.ssl);
        flushOrDrop(session, error);
        return;
    }
}

void DtlsEndpoint::flushOrDrop(Session& session, int error) {
    flush(session);
    if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
        ERR_clear_error();
        SSL_free(session.ssl);
        session.ssl = nullptr;
    }
}

void DtlsEndpoint::flush(Session& session) {
    BIO* out = SSL_get_wbio(session.ssl);
    std::vector<char> data(static_cast<size_t>(BIO_ctrl_pending(out)));
    if (data.empty())
        return;
    const int size = BIO_read(out, data.data(), static_cast<int>(data.size()));
    if (size > 0) {
        ::sendto(socket_, data.data(), static_cast<size_t>(size), 0, reinterpret_cast<const sockaddr*>(&session.peer),
                 session.peerLength);
    }
}

void DtlsEndpoint::serviceTimers() {
    const auto now = std::chrono::steady_clock::now();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        Session& session = *it->second;
        const bool expired = now - session.lastActive > (session.established ? kIdleTimeout : kHandshakeTimeout);
        if (!session.established && !expired) {
            if (DTLSv1_handle_timeout(session.ssl) > 0)
                flush(session);
        }
        it = expired ? sessions_.erase(it) : std::next(it);
    }
}

unsigned int DtlsEndpoint::pskCallback(SSL* ssl, const char* identity, unsigned char* psk, unsigned int maxLength) {
    auto* session = static_cast<Session*>(SSL_get_app_data(ssl));
    if (!identity || !session)
        return 0;
    const BridgeModel model = endpointOf(ssl)->mState.snapshot();
    const Application* app = model.findStreamIdentity(identity);
    if (!app)
        return 0;
    const auto key = fromHex(app->clientKey);
    if (key.empty() || key.size() > maxLength)
        return 0;
    std::memcpy(psk, key.data(), key.size());
    session->identity = identity;
    return static_cast<unsigned int>(key.size());
}

std::string DtlsEndpoint::cookieFor(const std::string& peerText) const {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha256(), cookieSecret_, sizeof(cookieSecret_), reinterpret_cast<const unsigned char*>(peerText.data()),
         peerText.size(), digest, &length);
    return std::string(reinterpret_cast<char*>(digest), length);
}

int DtlsEndpoint::makeCookie(SSL* ssl, unsigned char* cookie, unsigned int* length) {
    auto* session = static_cast<Session*>(SSL_get_app_data(ssl));
    if (!session)
        return 0;
    const std::string value = endpointOf(ssl)->cookieFor(session->peerText);
    std::memcpy(cookie, value.data(), value.size());
    *length = static_cast<unsigned int>(value.size());
    return 1;
}

int DtlsEndpoint::checkCookie(SSL* ssl, const unsigned char* cookie, unsigned int length) {
    auto* session = static_cast<Session*>(SSL_get_app_data(ssl));
    if (!session)
        return 0;
    const std::string expected = endpointOf(ssl)->cookieFor(session->peerText);
    return length == expected.size() && std::memcmp(cookie, expected.data(), length) == 0 ? 1 : 0;
}

}  // namespace bridgesim
