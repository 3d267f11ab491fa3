#pragma once

#include "Source/Backend/AmazonAWSConfig.h"
#include "Source/Backend/IBackend.h"

#include <atomic>
#include <thread>

typedef void CURL;

namespace Backend {

// The S3 backend: uploads one file at a time with a PutObject request, signed with AWS
// Signature Version 4 (libcurl's signer, payload unsigned) on a thread of its own.
class AWSConnector : public IBackend {
public:
    AWSConnector() = default;
    // Ends a running upload and waits for its thread.
    ~AWSConnector() override;

    void Init(const AmazonAWSConfig* config);

    int GetBackendType() override { return 0; }
    // Ends a running upload at once (the program quits); later uploads fail.
    void Stop() override { mStopping = true; }
    void SetCredentials(const void*) override {}
    void UploadFile(const std::string& localPath, const Tags& tags, const std::string& key, DoneHandler done) override;
    void DownloadFile(const std::string&, bool, const std::string&, const std::string&, uint32_t, DoneHandler,
                      ProgressHandler) override {}
    bool GetUpdates(const std::string&, bool, const std::string&, std::optional<std::chrono::seconds>,
                    UpdatesCompletion) override {
        return false;
    }
    bool GetReleaseNotes(const std::string&, bool, const std::string&, NotesCompletion) override { return false; }

    // Makes libcurl sign the handle's request for the region's S3 with the credentials.
    static void SignRequest(CURL* handle, const std::string& region, const std::string& accessKeyId,
                            const std::string& secretKey);
    // The key as it goes into the URL path: every byte except A-Z a-z 0-9 - . _ ~ and "/" encoded.
    static std::string EncodeKey(const std::string& key);
    // "key1=value1&key2=value2", unescaped.
    static std::string TaggingText(const Tags& tags);

private:
    bool Put(const std::string& localPath, const std::string& objectKey, const std::string& tagging);

    AmazonAWSConfig mConfig;
    std::atomic<bool> mBusy{false};
    std::atomic<bool> mStopping{false};
    std::thread mUpload;
};

}  // namespace Backend
