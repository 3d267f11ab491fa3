#pragma once

#include "common/files/ScratchFolder.h"
#include "Source/Config/CoreConfig.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Light/Monitors/NetworkMonitor.h"
#include "Source/Light/Monitors/SessionMonitor.h"
#include "Source/Light/QirAPI.h"
#include "Source/Platform/CoreAccess.h"

#include <memory>

namespace Qir::test {

// The "Core" section alone, as the light API reads it.
class CoreConfigOnly : public Core::Config::ICoreConfigProvider {
public:
    Core::Config::CoreConfig& GetCoreConfig() override { return core; }
    Core::Config::CoreConfig core = Corvane::Config::CreateDefaultCoreConfig();
};

// A network monitor whose link changes the test announces.
class ScriptedNetworkMonitor : public NetworkMonitor {
public:
    using NetworkMonitor::NotifyConnected;
    using NetworkMonitor::NotifyDisconnected;
};

// A session monitor whose sleep and wake the test announces.
class ScriptedSessionMonitor : public SessionMonitor {
public:
    void SetCallbacks(const Callback& suspend, const Callback& resume) override {
        onSuspend = suspend;
        onResume = resume;
    }
    void Suspend() const { onSuspend(); }
    void Resume() const { onResume(); }

private:
    Callback onSuspend;
    Callback onResume;
};

// The light API made by the service locator as the program makes it, over the test's
// configuration, data folder and monitors.
struct LightApiRig {
    explicit LightApiRig(bool useSimulator = false, bool wasUsingSimulator = false) {
        configuration->core.SetUseSimulator(useSimulator);
        configuration->core.SetWasUsingSimulator(wasUsingSimulator);
        QirAPI::Options options;
        options.dataFolder = folder.path();
        options.reconnectDelay = std::chrono::milliseconds(10);
        options.makeSessionMonitor = [this] { return sessionMonitor; };
        Core::CoreServiceMakers makers;
        makers.makeLightApi = [options](const std::shared_ptr<Core::ICoreAccess>& access,
                                        const std::shared_ptr<NetworkMonitor>& monitor) -> std::shared_ptr<IQirAPI> {
            return QirAPI::Create(access, monitor, options);
        };
        makers.releaseLightApi = [](const std::shared_ptr<IQirAPI>& api) {
            QirAPI::Release(std::dynamic_pointer_cast<QirAPI>(api));
        };
        makers.processNextFeedback = [](IQirAPI& api) { return api.ProcessFeedback(); };
        core = std::make_shared<Core::CoreAccess>(makers);
        core->PreInit(nullptr, configuration);
        core->Init(networkMonitor);
        api = std::dynamic_pointer_cast<QirAPI>(core->GetQirAPI());
    }
    ~LightApiRig() {
        if (core) {
            core->UnInit();
        }
    }

    corvane::test::ScratchFolder folder;
    std::shared_ptr<CoreConfigOnly> configuration = std::make_shared<CoreConfigOnly>();
    std::shared_ptr<ScriptedNetworkMonitor> networkMonitor = std::make_shared<ScriptedNetworkMonitor>();
    std::shared_ptr<ScriptedSessionMonitor> sessionMonitor = std::make_shared<ScriptedSessionMonitor>();
    std::shared_ptr<Core::CoreAccess> core;
    std::shared_ptr<QirAPI> api;
};

}  // namespace Qir::test
