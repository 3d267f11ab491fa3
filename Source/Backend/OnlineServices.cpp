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
    services->m_crashDumpClient = std::make_shared<CrashDumpClient>();
    services->m_crashDumpClient->SetBackend(lookUp(CrashDumpService));
    services->m_updateClient = std::make_shared<UpdateClient>();
    services->m_updateClient->SetBackend(lookUp(UpdateService));
    services->m_messagingClient = std::make_shared<MessagingClient>();
    services->m_messagingClient->SetBackend(lookUp(MessagingService));
    return services;
}

OnlineServices::~OnlineServices() {
    m_messagingClient.reset();
    m_updateClient.reset();
    m_crashDumpClient.reset();
}

void OnlineServices::Stop() {
    m_messagingClient->Stop();
    m_updateClient->Stop();
    m_crashDumpClient->Stop();
}

}  // namespace Backend
