#pragma once

#include "qirstream/transport/ClientWrapperBase.h"
#include "qirstream/transport/MbedtlsClientPlatform.h"

#include <mbedtls/ctr_drbg.h>
#include <mbedtls/entropy.h>
#include <mbedtls/ssl.h>

#include <memory>

namespace qirstream {

// DTLS 1.2 client with a pre-shared key only: no certificates, one cipher suite
// (TLS-PSK-WITH-AES-128-GCM-SHA256). Everything that is not TLS comes from the platform.
class MbedtlsClientWrapper : public ClientWrapperBase {
public:
    static constexpr const char* LogPrefix = "MBEDTLS_CLNT_W";

    explicit MbedtlsClientWrapper(std::shared_ptr<MbedtlsClientPlatform> platform);

    bool Seed() override;
    bool SetPSK(const PSKInfo* key) override;
    ~MbedtlsClientWrapper() override;
    bool Init(int maximumTimeoutMs, int minimumTimeoutMs) override;
    void Deinit() override;
    void Close() override;
    bool Connect(const char* host, const char* port, const PSKInfo* key) override;
    bool Handshake() override;
    int Send(const unsigned char* data, std::uint32_t length) override;

    MbedtlsClientWrapper(const MbedtlsClientWrapper&) = delete;
    MbedtlsClientWrapper& operator=(const MbedtlsClientWrapper&) = delete;

private:
    bool Setup(int maximumTimeoutMs, int minimumTimeoutMs);

    static int EntropySource(void* provider, unsigned char* output, std::size_t length, std::size_t* produced);
    static void DebugCallback(void* logger, int level, const char* file, int line, const char* message);
    static void SetTimer(void* timer, std::uint32_t intermediateMs, std::uint32_t finalMs);
    static int GetTimer(void* timer);

    std::shared_ptr<MbedtlsClientPlatform> platform_;
    mbedtls_entropy_context entropy_;
    mbedtls_ssl_context ssl_;
    mbedtls_ssl_config conf_;
    mbedtls_ctr_drbg_context ctrDrbg_;
    int cipherSuites_[2];
    const char* personalisation_;
};

} // namespace qirstream
