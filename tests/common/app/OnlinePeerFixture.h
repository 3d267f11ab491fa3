#pragma once

#include "Source/Backend/CloudSettings.h"
#include "common/files/ScratchFolder.h"
#include "tools/online-peer/OnlinePeer.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

namespace corvane::test {

// The test PKI for the online peer (certificates for the name "localhost"), made by the build.
inline std::string OnlinePkiDir() {
    const std::string folder = std::string(CORVANE_BINARY_DIR) + "/testpki-online";
    return std::filesystem::exists(folder + "/.complete-localhost") ? folder : std::string();
}

// Through Qt rather than OpenSSL: OpenSSL's headers declare a type UI, which is one of the
// program's namespaces.
inline std::string Md5Hex(const std::string& bytes) {
    return QCryptographicHash::hash(QByteArray::fromStdString(bytes), QCryptographicHash::Md5).toHex().toStdString();
}

// An online peer on loopback with the test PKI's "localhost" certificate and the given S3 credentials.
inline std::unique_ptr<corvane::peer::OnlinePeer> MakeOnlinePeer(const std::string& pki, const std::string& s3KeyId,
                                                                 const std::string& s3Secret) {
    corvane::peer::OnlinePeer::Options options;
    options.certificateFile = pki + "/leaf-localhost.pem";
    options.privateKeyFile = pki + "/leaf-localhost.key";
    options.s3AccessKeyId = s3KeyId;
    options.s3SecretKey = s3Secret;
    return std::make_unique<corvane::peer::OnlinePeer>(options);
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name(name) {
        if (const char* old = std::getenv(name)) previous = old, hadPrevious = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (hadPrevious) ::setenv(name, previous.c_str(), 1);
        else ::unsetenv(name);
    }

private:
    const char* name;
    std::string previous;
    bool hadPrevious = false;
};

// Collects values handed over on other threads and lets the test wait for them.
template <typename T>
class Inbox {
public:
    // Notifies under the lock: a waiter that sees the value may destroy the inbox right after.
    void Put(T value) {
        std::lock_guard<std::mutex> lock(mutex);
        values.push_back(std::move(value));
        changed.notify_all();
    }
    bool WaitFor(size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return values.size() >= count; });
    }
    std::vector<T> Values() {
        std::lock_guard<std::mutex> lock(mutex);
        return values;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<T> values;
};

// A running online peer with the test PKI, a private home and runtime folder, and cloud settings
// that point every service at the peer and trust only the test root.
class OnlinePeerTest : public ::testing::Test {
protected:
    static constexpr const char* kS3KeyId = "AKIDTESTONLY";
    static constexpr const char* kS3Secret = "test-only-secret/+=";

    void SetUp() override {
        pki = OnlinePkiDir();
        ASSERT_FALSE(pki.empty()) << "the test PKI could not be made";
        peer = MakeOnlinePeer(pki, kS3KeyId, kS3Secret);
        home = std::make_unique<ScopedEnv>("HOME", scratch.path());
        runtime = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", scratch.path());
        data = std::make_unique<ScopedEnv>("XDG_DATA_HOME", scratch / "data");
    }

    Backend::CloudSettings Settings() const {
        Backend::CloudSettings settings;
        settings.releaseUpdateBase = peer->HttpsBase();
        settings.testUpdateBase = peer->HttpsBase();
        settings.betaAccessBase = peer->HttpsBase() + "/default";
        settings.deviceType = "CorvaneLinux";
        const std::vector<std::string> roots = {ScratchFolder::read(pki + "/root-p256.pem")};
        settings.releaseServiceRoots = roots;
        settings.testServiceRoots = roots;
        settings.betaAccessRoots = roots;
        settings.releaseServiceCommonName = "localhost";
        settings.testServiceCommonName = "localhost";
        settings.betaAccessCommonName = "localhost";
        return settings;
    }

    std::string pki;
    ScratchFolder scratch;
    std::unique_ptr<corvane::peer::OnlinePeer> peer;
    std::unique_ptr<ScopedEnv> home, runtime, data;
};

}  // namespace corvane::test
