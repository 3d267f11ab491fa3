#include "Source/Backend/OnlineServices.h"

#include "Source/Backend/AWSConnector.h"
#include "Source/Backend/KestromBackend.h"
#include "Source/Backend/NullBackend.h"

namespace Backend {

std::shared_ptr<IBackend> CreateBackend(int kind, const AmazonAWSConfig* config, const CloudSettings& cloudSettings) {
    if (kind == 1) {
        auto backend = std::make_shared<KestromBackend>(cloudSettings);
        backend->SetRunning();
        return backend;
    }
    if (kind == 0) {
        auto backend = std::make_shared<AWSConnector>();
        backend->Init(config);
        return backend;
    }
    return std::make_shared<NullBackend>();
}

std::shared_ptr<OnlineServices> OnlineServices::Create(const BackendTable& backends) {
    auto services = std::make_shared<OnlineServices>();
    const std::shared_ptr<IBackend> fallback = CreateBackend(-1, nullptr);
    auto lookUp = [&](int key) {
        auto found = backends.find(key);
        return found != backends.end() && found->second ? found->second : fallback;
    };
    services->mCrashDumpClient = std::make_shared<CrashDumpClient>();
    services->mCrashDumpClient->SetBackend(lookUp(CrashDumpService));
    services->mUpdateClient = std::make_shared<UpdateClient>();
    services->mUpdateClient->SetBackend(lookUp(UpdateService));
    services->mMessagingClient = std::make_shared<MessagingClient>();
    services->mMessagingClient->SetBackend(lookUp(MessagingService));
    return services;
}

OnlineServices::~OnlineServices() {
    mMessagingClient.reset();
    mUpdateClient.reset();
    mCrashDumpClient.reset();
}

void OnlineServices::Stop() {
    mMessagingClient->Stop();
    mUpdateClient->Stop();
    mCrashDumpClient->Stop();
}

}  // namespace Backend
