#pragma once

#include <openssl/ssl.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace bridgesim {

// The certificate the HTTPS side presents, switchable at run time. Named choices come from a
// test PKI folder (tools/testpki/make-test-pki.sh); without one the store makes a self-signed
// certificate with the bridge's common name.
class CertificateStore {
public:
    struct Identity {
        std::shared_ptr<X509> leaf;
        std::vector<std::shared_ptr<X509>> chain;
        std::shared_ptr<EVP_PKEY> key;
        std::string name;
    };

    // `commonName` is the lower-case bridge id; `pkiDir` may be empty.
    CertificateStore(std::string commonName, std::string pkiDir);

    // Files that "default" stands for (--cert/--key); otherwise the PKI's good leaf.
    void setDefaultFiles(const std::string& certFile, const std::string& keyFile);
    bool useFiles(const std::string& certFile, const std::string& keyFile, const std::string& name, std::string& error);
    bool useNamed(const std::string& name, std::string& error);
    bool useDefault(std::string& error);

    // Installs the current identity on a connection (called during its handshake).
    bool apply(SSL* ssl) const;
    std::string currentName() const;
    std::string currentPem() const;

private:
    bool generateSelfSigned(std::string& error);

    std::string commonName_;
    std::string pkiDir_;
    mutable std::mutex mMutex;
    Identity current_;
    std::string defaultCert_;
    std::string defaultKey_;
    std::string defaultName_;
};

}  // namespace bridgesim
