#include "qirstream/transport/MbedtlsClientWrapper.h"

#include <mbedtls/error.h>
#include <mbedtls/ssl_ciphersuites.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace qirstream {

namespace {
constexpr const char* Personalisation = "dtls_client";
constexpr std::size_t PersonalisationLength = 11;
constexpr std::size_t EntropyThreshold = 32;
} // namespace

MbedtlsClientWrapper::MbedtlsClientWrapper(std::shared_ptr<MbedtlsClientPlatform> platform)
    : ClientWrapperBase(Logger(platform->GetLogFunction(), LogPrefix))
    , platform_(std::move(platform))
    , cipherSuites_{MBEDTLS_TLS_PSK_WITH_AES_128_GCM_SHA256, 0}
    , personalisation_(Personalisation)
{
    std::memset(&entropy_, 0, sizeof(entropy_));
    std::memset(&ssl_, 0, sizeof(ssl_));
    std::memset(&conf_, 0, sizeof(conf_));
    std::memset(&ctrDrbg_, 0, sizeof(ctrDrbg_));
}

// The contexts are freed by Deinit, which the DTLS client runs when it closes.
MbedtlsClientWrapper::~MbedtlsClientWrapper() = default;

bool MbedtlsClientWrapper::Init(int maximumTimeoutMs, int minimumTimeoutMs)
{
    platform_->GetUdpClient()->Open();
    mbedtls_ssl_init(&ssl_);
    mbedtls_ssl_config_init(&conf_);
    mbedtls_ctr_drbg_init(&ctrDrbg_);
    if (!Seed()) {
        return false;
    }
    return Setup(maximumTimeoutMs, minimumTimeoutMs);
}

bool MbedtlsClientWrapper::Seed()
{
    logger_.Log("Seeding the Client random number generator...");
    mbedtls_entropy_init(&entropy_);
    int result = mbedtls_entropy_add_source(&entropy_, &MbedtlsClientWrapper::EntropySource,
                                            platform_->GetEntropyProvider().get(), EntropyThreshold,
                                            MBEDTLS_ENTROPY_SOURCE_STRONG);
    if (result != 0) {
        logger_.Log("mbedtls_entropy_add_source returned -0x%04x", static_cast<unsigned>(-result));
        return false;
    }
    result = mbedtls_ctr_drbg_seed(&ctrDrbg_, mbedtls_entropy_func, &entropy_,
                                   reinterpret_cast<const unsigned char*>(personalisation_), PersonalisationLength);
    if (result != 0) {
        logger_.Log("Seeding failed! mbedtls_ctr_drbg_seed returned %d", result);
        return false;
    }
    logger_.Log("Seeding ok");
    return true;
}

bool MbedtlsClientWrapper::Setup(int maximumTimeoutMs, int minimumTimeoutMs)
{
    logger_.Log("Setting up the structure...");
    int result = mbedtls_ssl_config_defaults(&conf_, MBEDTLS_SSL_IS_CLIENT, MBEDTLS_SSL_TRANSPORT_DATAGRAM,
                                             MBEDTLS_SSL_PRESET_DEFAULT);
    if (result != 0) {
        logger_.Log("Setting up the structure failed! mbedtls_ssl_config_defaults returned %d", result);
        return false;
    }
    // No certificate is verified because none is used: the suite list is PSK only.
    mbedtls_ssl_conf_authmode(&conf_, MBEDTLS_SSL_VERIFY_NONE);
    mbedtls_ssl_conf_ciphersuites(&conf_, cipherSuites_);
    mbedtls_ssl_conf_rng(&conf_, mbedtls_ctr_drbg_random, &ctrDrbg_);
    if (logger_.GetLogFunction() != nullptr) {
        mbedtls_ssl_conf_dbg(&conf_, &MbedtlsClientWrapper::DebugCallback, &logger_);
    }
    mbedtls_ssl_conf_handshake_timeout(&conf_, static_cast<std::uint32_t>(minimumTimeoutMs),
                                       static_cast<std::uint32_t>(maximumTimeoutMs));
    result = mbedtls_ssl_setup(&ssl_, &conf_);
    if (result != 0) {
        logger_.Log("Setting up the structure failed! mbedtls_ssl_setup returned %d", result);
        return false;
    }
    logger_.Log("Setting up the structure ok");
    return true;
}

bool MbedtlsClientWrapper::Connect(const char* host, const char* port, const PSKInfo* key)
{
    const auto& udp = platform_->GetUdpClient();
    udp->Open();
    mbedtls_ssl_session_reset(&ssl_);
    if (!SetPSK(key)) {
        return false;
    }
    logger_.Log("Connecting to udp %s/%s...", host, port);
    const int result = udp->Connect(host, static_cast<int>(std::strtol(port, nullptr, 10)));
    if (result != 0) {
        logger_.Log("Connecting failed! mbedtls_net_connect returned %d", result);
        return false;
    }
    mbedtls_ssl_set_bio(&ssl_, udp.get(), udp->GetSendCallback(), udp->GetReceiveCallback(),
                        udp->GetReceiveWithTimeoutCallback());
    const auto& timer = platform_->GetTimer();
    if (!timer) {
        return false;
    }
    mbedtls_ssl_set_timer_cb(&ssl_, timer.get(), &MbedtlsClientWrapper::SetTimer, &MbedtlsClientWrapper::GetTimer);
    logger_.Log("Connecting ok");
    return true;
}

bool MbedtlsClientWrapper::SetPSK(const PSKInfo* key)
{
    if (key == nullptr || key->identity == nullptr || !key->IsValid()) {
        return false;
    }
    // A key or identity that the engine refuses shows up as a failed handshake.
    mbedtls_ssl_conf_psk(&conf_, key->psk, PSKInfo::KeyLength, reinterpret_cast<const unsigned char*>(key->identity),
                         std::strlen(key->identity));
    return true;
}

bool MbedtlsClientWrapper::Handshake()
{
    logger_.Log("Performing the SSL/TLS handshake...");
    int result;
    do {
        result = mbedtls_ssl_handshake(&ssl_);
    } while (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE);
    if (result != 0) {
        logger_.Log("Handshake failed! mbedtls_ssl_handshake returned -0x%x", -result);
        char text[100];
        mbedtls_strerror(result, text, sizeof(text));
        logger_.Log("Handshake failed! Last error was: %d - %s", result, static_cast<const char*>(text));
        return false;
    }
    logger_.Log("Handshake ok");
    return true;
}

int MbedtlsClientWrapper::Send(const unsigned char* data, std::uint32_t length)
{
    int result;
    do {
        result = mbedtls_ssl_write(&ssl_, data, length);
    } while (result == MBEDTLS_ERR_SSL_WANT_READ || result == MBEDTLS_ERR_SSL_WANT_WRITE);
    if (result < 0) {
        logger_.Log("Send failed! mbedtls_ssl_write returned %d", result);
        return 0;
    }
    return result;
}

void MbedtlsClientWrapper::Close()
{
    logger_.Log("Closing the client connection...");
    int result;
    do {
        logger_.Log("mbedtls_ssl_close_notify...");
        result = mbedtls_ssl_close_notify(&ssl_);
        logger_.Log("mbedtls_ssl_close_notify done");
    } while (result == MBEDTLS_ERR_SSL_WANT_WRITE);
    platform_->GetUdpClient()->Close();
    logger_.Log("Closing done\n");
}

void MbedtlsClientWrapper::Deinit()
{
    logger_.Log("Deinit...");
    mbedtls_ssl_free(&ssl_);
    mbedtls_ssl_config_free(&conf_);
    mbedtls_ctr_drbg_free(&ctrDrbg_);
    mbedtls_entropy_free(&entropy_);
    logger_.Log("Deinit ok");
}

int MbedtlsClientWrapper::EntropySource(void* provider, unsigned char* output, std::size_t length,
                                        std::size_t* produced)
{
    auto* entropyProvider = static_cast<EntropyProviderBase*>(provider);
    if (entropyProvider == nullptr || !entropyProvider->GetEntropy(output, length, produced)) {
        return MBEDTLS_ERR_ENTROPY_SOURCE_FAILED;
    }
    return 0;
}

void MbedtlsClientWrapper::DebugCallback(void* logger, int /*level*/, const char* file, int line, const char* message)
{
    const LogFunction log = static_cast<const Logger*>(logger)->GetLogFunction();
    if (log != nullptr) {
        log((std::string(file) + ":" + std::to_string(line) + ": " + message).c_str());
    }
}

void MbedtlsClientWrapper::SetTimer(void* timer, std::uint32_t intermediateMs, std::uint32_t finalMs)
{
    static_cast<TimerProvider*>(timer)->SetDelay(static_cast<int>(intermediateMs), static_cast<int>(finalMs));
}

int MbedtlsClientWrapper::GetTimer(void* timer)
{
    return static_cast<TimerProvider*>(timer)->GetDelay();
}

} // namespace qirstream
