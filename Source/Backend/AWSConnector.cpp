#include "Source/Backend/AWSConnector.h"

#include "Source/Platform/Log.h"
#include "support/http/TransferBounds.h"

#include <curl/curl.h>

#include <sys/stat.h>
#include <chrono>
#include <cstdio>

namespace Backend {

namespace {

size_t DiscardBody(char*, size_t size, size_t count, void*) {
    return size * count;
}

}  // namespace

AWSConnector::~AWSConnector() {
    mStopping = true;
    bool expected = false;
    while (!mBusy.compare_exchange_weak(expected, true)) {
        expected = false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (mUpload.joinable())
        mUpload.join();
}

void AWSConnector::Init(const AmazonAWSConfig* config) {
    if (config != nullptr)
        mConfig = *config;
    curl_global_init(CURL_GLOBAL_DEFAULT);
}

void AWSConnector::SignRequest(CURL* handle, const std::string& region, const std::string& accessKeyId,
                               const std::string& secretKey) {
    const std::string provider = "aws:amz:" + region + ":s3";
    curl_easy_setopt(handle, CURLOPT_AWS_SIGV4, provider.c_str());
    curl_easy_setopt(handle, CURLOPT_USERNAME, accessKeyId.c_str());
    curl_easy_setopt(handle, CURLOPT_PASSWORD, secretKey.c_str());
}

std::string AWSConnector::EncodeKey(const std::string& key) {
    static const char* const hex = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : key) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
                           c == '.' || c == '_' || c == '~' || c == '/';
        if (plain) {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

std::string AWSConnector::TaggingText(const Tags& tags) {
    std::string text;
    for (const auto& [name, value] : tags) {
        if (!text.empty())
            text += "&";
        text += name + "=" + value;
    }
    return text;
}

void AWSConnector::UploadFile(const std::string& localPath, const Tags& tags, const std::string& key,
                              DoneHandler done) {
    bool expected = false;
    if (!mBusy.compare_exchange_strong(expected, true)) {
        done(false);
        return;
    }
    const size_t slash = localPath.rfind('/');
    if (slash == std::string::npos) {
        mBusy = false;
        done(false);
        return;
    }
    const std::string objectKey = key + "/" + localPath.substr(slash + 1);
    const std::string tagging = TaggingText(tags);
    if (mUpload.joinable())
        mUpload.join();  // the previous upload's thread has finished its work
    mUpload = std::thread([this, localPath, objectKey, tagging, done] {
        const bool success = Put(localPath, objectKey, tagging);
        done(success);
        mBusy = false;
    });
}

bool AWSConnector::Put(const std::string& localPath, const std::string& objectKey, const std::string& tagging) {
    if (mStopping)
        return false;
    if (mConfig.accessKeyId.empty() || mConfig.secretKey.empty()) {
        Util::Log("S3 upload skipped: no credentials configured\n");
        return false;
    }
    // A file that cannot be read (or is empty) would be stored as an empty object and reported
    // as a success.
    struct stat info {};
    FILE* file = std::fopen(localPath.c_str(), "rb");
    if (file == nullptr || ::fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size == 0) {
        if (file != nullptr)
            std::fclose(file);
        return false;
    }

    const std::string host = mConfig.bucket + ".s3." + mConfig.region + ".amazonaws.com";
    const std::string url = mConfig.scheme + "://" + host + "/" + EncodeKey(objectKey);
    CURL* handle = curl_easy_init();
    curl_slist* headers = curl_slist_append(nullptr, "x-amz-content-sha256: UNSIGNED-PAYLOAD");
    headers = curl_slist_append(headers, "Content-Type: application/zip");
    if (!tagging.empty())
        headers = curl_slist_append(headers, ("x-amz-tagging: " + tagging).c_str());
    curl_slist* connectTo = nullptr;
    if (!mConfig.connectTo.empty()) {
        connectTo = curl_slist_append(nullptr, (host + "::" + mConfig.connectTo).c_str());
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo);
    }
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(handle, CURLOPT_READDATA, file);
    curl_easy_setopt(handle, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(info.st_size));
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &DiscardBody);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
    // Nothing waits for the upload but the quit, which aborts it. A bucket that reads slowly may
    // seem silent for long (the report waits in the connection's buffers meanwhile): only the
    // transfer's time-out gives it up.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, 300L);
    support::abort_transfer_when(handle, &mStopping);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    SignRequest(handle, mConfig.region, mConfig.accessKeyId, mConfig.secretKey);

    const CURLcode result = curl_easy_perform(handle);
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    if (mConfig.logging) {
        Util::Log("S3 PutObject finished: transfer %d, status %ld\n", static_cast<int>(result), status);
    }
    curl_easy_cleanup(handle);
    curl_slist_free_all(headers);
    curl_slist_free_all(connectTo);
    std::fclose(file);
    return result == CURLE_OK && status >= 200 && status < 300;
}

}  // namespace Backend
