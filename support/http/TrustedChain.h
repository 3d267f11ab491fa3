#pragma once

#include <mbedtls/x509_crt.h>

#include <memory>
#include <string>
#include <vector>

namespace support {

// The certificates a transfer trusts, parsed once from their PEM texts, with the same
// certificates as one PEM bundle (the form libcurl takes as its CA blob). Immutable after
// construction, so transfers on any thread may share one.
class TrustedChain {
public:
    // The chain of these texts; repeated requests with the texts of a recent one share its chain
    // instead of parsing and encoding the certificates again.
    static std::shared_ptr<const TrustedChain> for_texts(const std::vector<std::string>& texts);

    explicit TrustedChain(const std::vector<std::string>& texts);
    ~TrustedChain();
    TrustedChain(const TrustedChain&) = delete;
    TrustedChain& operator=(const TrustedChain&) = delete;

    // The first certificate of the chain; its raw length is 0 when the chain is empty.
    const mbedtls_x509_crt& chain() const { return _chain; }
    // Empty when no text held a certificate.
    const std::string& bundle() const { return _bundle; }

private:
    mbedtls_x509_crt _chain;
    std::string _bundle;
};

}  // namespace support
