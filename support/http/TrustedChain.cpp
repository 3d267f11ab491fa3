#include "support/http/TrustedChain.h"

#include <mbedtls/pem.h>

#include <deque>
#include <mutex>
#include <utility>

#include "support/log/Log.h"

namespace support {

namespace {

// The certificates of a parsed chain as one PEM bundle. Written with Mbed TLS on purpose: it runs
// on callers' threads, and OpenSSL keeps error state per thread that nothing frees on a caller
// thread that never says it is ending.
std::string pem_bundle(const mbedtls_x509_crt& chain) {
    static const char* const begin = "-----BEGIN CERTIFICATE-----\n";
    static const char* const end = "-----END CERTIFICATE-----\n";
    std::string bundle;
    for (const mbedtls_x509_crt* certificate = &chain; certificate != nullptr && certificate->raw.len != 0;
         certificate = certificate->next) {
        size_t needed = 0;
        mbedtls_pem_write_buffer(begin, end, certificate->raw.p, certificate->raw.len, nullptr, 0, &needed);
        std::vector<unsigned char> pem(needed);
        size_t written = 0;
        if (mbedtls_pem_write_buffer(begin, end, certificate->raw.p, certificate->raw.len, pem.data(), pem.size(),
                                     &written) == 0 &&
            written > 0) {
            // The written length counts the terminating zero byte.
            bundle.append(reinterpret_cast<const char*>(pem.data()), written - 1);
        }
    }
    return bundle;
}

// A few recent chains: a process talks to a handful of hosts, each with its own trusted texts.
class RecentChains {
public:
    std::shared_ptr<const TrustedChain> find_or_make(const std::vector<std::string>& texts) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            for (const auto& [key, chain] : _entries) {
                if (key == texts) {
                    return chain;
                }
            }
        }
        // Parsed outside the lock; two callers may both parse the same new texts, which is harmless.
        auto chain = std::make_shared<const TrustedChain>(texts);
        std::lock_guard<std::mutex> lock(_mutex);
        _entries.emplace_front(texts, chain);
        if (_entries.size() > capacity) {
            _entries.pop_back();
        }
        return chain;
    }

private:
    static constexpr size_t capacity = 8;
    std::mutex _mutex;
    std::deque<std::pair<std::vector<std::string>, std::shared_ptr<const TrustedChain>>> _entries;
};

}  // namespace

std::shared_ptr<const TrustedChain> TrustedChain::for_texts(const std::vector<std::string>& texts) {
    static RecentChains recent;
    return recent.find_or_make(texts);
}

TrustedChain::TrustedChain(const std::vector<std::string>& texts) {
    mbedtls_x509_crt_init(&_chain);
    for (const std::string& text : texts) {
        // The length includes the terminating zero byte, so that Mbed TLS reads the text as PEM.
        if (mbedtls_x509_crt_parse(&_chain, reinterpret_cast<const unsigned char*>(text.c_str()), text.size() + 1) !=
            0) {
            log::Log::instance << log::Component::Network << log::Level::Debug << "error parsing cert" << text
                               << log::endl;
        }
    }
    _bundle = pem_bundle(_chain);
}

TrustedChain::~TrustedChain() {
    mbedtls_x509_crt_free(&_chain);
}

}  // namespace support
