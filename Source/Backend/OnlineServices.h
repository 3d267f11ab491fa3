#pragma once

#include "Source/Backend/AmazonAWSConfig.h"
#include "Source/Backend/CloudSettings.h"
#include "Source/Backend/CrashDumpClient.h"
#include "Source/Backend/IBackend.h"
#include "Source/Backend/IOnlineServices.h"
#include "Source/Backend/MessagingClient.h"
#include "Source/Backend/UpdateClient.h"

#include <memory>
#include <unordered_map>

namespace Backend {

// Service keys of the backend table.
enum ServiceKey : int { CrashDumpService = 0, UpdateService = 1, MessagingService = 2 };

using BackendTable = std::unordered_map<int, std::shared_ptr<IBackend>>;

// Kind 0: the S3 backend made from config; 1: the cloud backend (with settings, or the
// defaults); any other kind: the null backend.
std::shared_ptr<IBackend> CreateBackend(int kind, const AmazonAWSConfig* config,
                                        const CloudSettings& cloudSettings = CloudSettings::Defaults());

// Owns the crash-dump, update and messaging clients, each bound to the backend of its key (the
// null backend when the table has none).
class OnlineServices : public IOnlineServices {
public:
    static std::shared_ptr<OnlineServices> Create(const BackendTable& backends);
    ~OnlineServices() override;

    void Stop() override;
    std::shared_ptr<ICrashDumpClient> GetCrashDumpClient() override { return mCrashDumpClient; }
    std::shared_ptr<IUpdateClient> GetUpdateClient() override { return mUpdateClient; }
    std::shared_ptr<IMessagingClient> GetMessagingClient() override { return mMessagingClient; }

private:
    std::shared_ptr<CrashDumpClient> mCrashDumpClient;
    std::shared_ptr<UpdateClient> mUpdateClient;
    std::shared_ptr<MessagingClient> mMessagingClient;
};

}  // namespace Backend
