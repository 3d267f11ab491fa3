#include "CertificateStore.h"

#include <openssl/ec.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <map>

namespace bridgesim {

namespace {

std::shared_ptr<X509> wrap(X509* x) {
    return std::shared_ptr<X509>(x, X509_free);
}
std::shared_ptr<EVP_PKEY> wrap(EVP_PKEY* k) {
    return std::shared_ptr<EVP_PKEY>(k, EVP_PKEY_free);
}

std::vector<std::shared_ptr<X509>> readCertificates(const std::string& path) {
    std::vector<std::shared_ptr<X509>> out;
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return out;
    while (X509* x = PEM_read_X509(file, nullptr, nullptr, nullptr))
        out.push_back(wrap(x));
    std::fclose(file);
    ERR_clear_error();
    return out;
}

std::shared_ptr<EVP_PKEY> readKey(const std::string& path) {
    FILE* file = std::fopen(path.c_str(), "r");
    if (!file)
        return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr, nullptr);
    std::fclose(file);
    return key ? wrap(key) : nullptr;
}

}  // namespace

CertificateStore::CertificateStore(std::string commonName, std::string pkiDir)
    : commonName_(std::move(commonName)), pkiDir_(std::move(pkiDir)) {}

void CertificateStore::setDefaultFiles(const std::string& certFile, const std::string& keyFile) {
    defaultCert_ = certFile;
    defaultKey_ = keyFile;
    defaultName_ = "default";
}

bool CertificateStore::useFiles(const std::string& certFile, const std::string& keyFile, const std::string& name,
                                std::string& error) {
    auto certificates = readCertificates(certFile);
    auto key = readKey(keyFile);
    if (certificates.empty() || !key) {
        error = "cannot read certificate " + certFile + " or key " + keyFile;
        return false;
    }
    if (X509_check_private_key(certificates.front().get(), key.get()) != 1) {
        ERR_clear_error();
        error = "the key " + keyFile + " does not belong to " + certFile;
        return false;
    }
    Identity identity;
    identity.leaf = certificates.front();
    identity.chain.assign(certificates.begin() + 1, certificates.end());
    identity.key = key;
    identity.name = name;
    std::lock_guard<std::mutex> lock(mMutex);
    current_ = identity;
    return true;
}

bool CertificateStore::useNamed(const std::string& name, std::string& error) {
    if (name == "default")
        return useDefault(error);
    if (name == "generated")
        return generateSelfSigned(error);
    if (pkiDir_.empty()) {
        error = "no test PKI folder was given (--pki)";
        return false;
    }
    static const std::map<std::string, std::string> suffixes = {
        {"good", ""},        {"second", "-second"},         {"r521", "-r521"},
        {"upper", "-upper"}, {"selfsigned", "-selfsigned"}, {"expired", "-expired"}};
    std::string base;
    if (name == "wrongcn") {
        base = pkiDir_ + "/leaf-wrongcn";
    } else if (auto it = suffixes.find(name); it != suffixes.end()) {
        base = pkiDir_ + "/leaf-" + commonName_ + it->second;
    } else {
        error = "unknown certificate name " + name;
        return false;
    }
    return useFiles(base + ".pem", base + ".key", name, error);
}

bool CertificateStore::useDefault(std::string& error) {
    if (!defaultCert_.empty())
        return useFiles(defaultCert_, defaultKey_, defaultName_, error);
    if (!pkiDir_.empty()) {
        defaultCert_ = pkiDir_ + "/leaf-" + commonName_ + ".pem";
        defaultKey_ = pkiDir_ + "/leaf-" + commonName_ + ".key";
        defaultName_ = "good";
        return useFiles(defaultCert_, defaultKey_, defaultName_, error);
    }
    return generateSelfSigned(error);
}

bool CertificateStore::generateSelfSigned(std::string& error) {
    EVP_PKEY* rawKey = EVP_EC_gen("P-256");
    if (!rawKey) {
        error = "cannot make a key";
        return false;
    }
    auto key = wrap(rawKey);
    auto cert = wrap(X509_new());
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3650L * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* subject = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("Dravlen Qir"), -1,
                               -1, 0);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName_.c_str()),
                               -1, -1, 0);
    X509_set_issuer_name(cert.get(), subject);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0) {
        error = "cannot sign the certificate";
        return false;
    }
    std::lock_guard<std::mutex> lock(mMutex);
    current_ = Identity{cert, {}, key, "generated"};
    return true;
}

bool CertificateStore::apply(SSL* ssl) const {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!current_.leaf)
        return false;
    if (SSL_use_certificate(ssl, current_.leaf.get()) != 1 || SSL_use_PrivateKey(ssl, current_.key.get()) != 1)
        return false;
    SSL_clear_chain_certs(ssl);
    for (const auto& extra : current_.chain)
        SSL_add1_chain_cert(ssl, extra.get());
    return true;
}

std::string CertificateStore::currentName() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return current_.name;
}

std::string CertificateStore::currentPem() const {
    std::lock_guard<std::mutex> lock(mMutex);
    if (!current_.leaf)
        return "";
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, current_.leaf.get());
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    std::string pem(data, static_cast<size_t>(size));
    BIO_free(bio);
    return pem;
}

}  // namespace bridgesim
