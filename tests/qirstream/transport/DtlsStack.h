#pragma once

#include "qirstream/transport/DTLSClient.h"
#include "qirstream/transport/DtlsEntropyProvider.h"
#include "qirstream/transport/DtlsTimerProvider.h"
#include "qirstream/transport/DtlsUdpClient.h"
#include "qirstream/transport/MbedtlsClientWrapper.h"

#include "LogCapture.h"

#include <memory>

namespace qirstream::test {

class CountingNotifier : public IClientNotifier {
public:
    void OnHandshakeFailed() override { ++failures; }
    void OnConnectionLost() override {}
    int failures = 0;
};

// The DTLS client over the Mbed TLS wrapper and the real platform providers,
// logging into LogCapture, with handshake bounds chosen by the test.
struct DtlsStack {
    explicit DtlsStack(int maximumTimeoutMs = 6000, int minimumTimeoutMs = 100,
                       std::shared_ptr<EntropyProviderBase> entropy = std::make_shared<DtlsEntropyProvider>(),
                       bool withTimer = true)
    {
        std::shared_ptr<TimerProvider> timer;
        if (withTimer) {
            timer = std::make_shared<DtlsTimerProvider>();
        }
        auto platform = std::make_shared<MbedtlsClientPlatform>(&LogCapture::Write, std::move(entropy),
                                                                std::move(timer), std::make_shared<DtlsUdpClient>());
        wrapper = std::make_shared<MbedtlsClientWrapper>(platform);
        client = std::make_unique<DTLSClient>(wrapper, maximumTimeoutMs, minimumTimeoutMs, &notifier,
                                              &LogCapture::Write);
    }

    CountingNotifier notifier;
    std::shared_ptr<MbedtlsClientWrapper> wrapper;
    std::unique_ptr<DTLSClient> client;
};

}  // namespace qirstream::test
