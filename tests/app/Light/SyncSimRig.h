#pragma once

#include "common/app/LightApiRig.h"
#include "Source/Config/CaptureOption.h"
#include "Source/Graphics/GraphicsDriver.h"
#include "Source/Light/SecureBridgeFileStorageAccessor.h"
#include "Source/ScreenCapture/MultiScreenCapturer.h"
#include "qirstream/model/QirStreamData.h"
#include "tests/qirstream/bridge/BridgeSimSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace Qir::test {

using Core::Config::CaptureOption;
using Core::Config::QirArea;
using Core::Config::QirRect;

// Fixtures of the synchroniser tests, free of test-framework assertions so that the benchmarks use
// them too.

// One capture area: a screen rectangle and the light-space box it lights, corners as
// (x0, y0, z0) top-front-left and (x1, y1, z1) bottom-back-right.
inline QirArea MakeCaptureArea(float sx0, float sy0, float sx1, float sy1, float x0, float x1) {
    return QirArea(Core::Config::Rect(Core::Config::Between<float>(0.0f, 1.0f), sx0, sy0, sx1, sy1),
                   QirRect(Core::Config::Between<float>(-1.0f, 1.0f), x0, 1.0f, 1.0f, x1, -1.0f, -1.0f));
}

// "Halves": the left half of the screen lights the left half of the room, the right half the right.
inline CaptureOption HalvesOption() {
    return CaptureOption("Halves", 1u, 1u,
                         Core::Config::List<QirArea>({MakeCaptureArea(0.0f, 0.0f, 0.5f, 1.0f, -1.0f, 0.0f),
                                                      MakeCaptureArea(0.5f, 0.0f, 1.0f, 1.0f, 0.0f, 1.0f)},
                                                     Core::Config::NoValidation<std::vector<QirArea>>()));
}

// The configuration's capture layouts replaced by the test's own (the stored list keeps its size).
inline void ReplaceCaptureOptions(Core::Config::CoreConfig& core, const std::vector<CaptureOption>& options) {
    core.GetCaptureOptions() =
        Core::Config::List<CaptureOption>(options, Core::Config::NoValidation<std::vector<CaptureOption>>());
}

// The light API, the real X11 screen capturer and the graphics driver, made by the service locator
// as the program makes them, over a configuration whose Video mode uses the "Halves" option.
struct SyncRig {
    SyncRig() {
        auto& core = configuration->core;
        ReplaceCaptureOptions(core, {HalvesOption()});
        core.GetAppMode().SetDefault("Video");
        core.GetAppMode().GetVideo().SetCaptureOption("Halves");
        core.GetAppMode().GetVideo().SetDefault(3);  // "Intense"
        core.GetAppMode().GetVideo().SetBackgroundLighting(false);
        core.SetSyncDelay(0);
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
        makers.makeGraphicsDriver = [](const std::shared_ptr<Core::ICoreAccess>&) {
            return std::make_shared<Graphics::GraphicsDriver>();
        };
        makers.makeScreenCapturer = [](const std::shared_ptr<Core::ICoreAccess>& access) {
            return ScreenCapture::MultiScreenCapturer::Create(access);
        };
        mCore = std::make_shared<Core::CoreAccess>(makers);
        mCore->PreInit(nullptr, configuration);
        mCore->Init(networkMonitor);
        api = std::dynamic_pointer_cast<QirAPI>(mCore->GetQirAPI());
    }
    ~SyncRig() {
        if (mCore) {
            mCore->UnInit();
        }
    }

    // Writes a bridge file in which the simulator's bridge is already paired; false when it could not.
    bool PairWith(const corvane::test::BridgeSimProcess& sim) {
        auto bridge = std::make_shared<qirstream::Bridge>(std::make_shared<qirstream::BridgeSettings>());
        bridge->SetHostAndPort("127.0.0.1", std::to_string(sim.port("https")));
        bridge->SetId(corvane::test::simBridgeId);
        bridge->SetModelId("KWZ002");
        bridge->SetApiversion("1.62.0");
        bridge->SetSwversion("1962097030");
        bridge->SetUser(corvane::test::simUser);
        bridge->SetAppId(corvane::test::simAppId);
        bridge->SetClientKey(corvane::test::simClientKey);
        bridge->SetIsAuthorized(true);
        bridge->SetIsValidIp(true);
        auto data = std::make_shared<qirstream::QirStreamData>(std::make_shared<qirstream::BridgeSettings>());
        data->GetBridges()->clear();
        data->GetBridges()->push_back(bridge);
        SecureBridgeFileStorageAccessor storage(folder / "bridge.json", std::make_shared<qirstream::BridgeSettings>());
        bool saved = false;
        storage.Save(data, [&saved](qirstream::OperationResult result) { saved = result == qirstream::OPERATION_SUCCESS; });
        api->GetSdk()->GetConfig()->GetStreamSettings()->SetStreamingPort(sim.port("dtls"));
        return saved;
    }

    // Connects, selects the first of the light API's `areas` areas (the simulator's only one by default)
    // and starts streaming to it; false when any step failed.
    bool ConnectAndActivate(int32_t areas = 1) {
        api->Connect(false);
        while (api->ProcessFeedback()) {
        }
        if (!api->AreAreasReady() || api->GetAreaCount() != areas || !api->SelectArea(0, false)) {
            return false;
        }
        api->Activate(false);
        while (api->ProcessFeedback()) {
        }
        return true;
    }

    std::shared_ptr<Core::ICoreAccess> Access() const { return mCore; }

    corvane::test::ScratchFolder folder;
    std::shared_ptr<CoreConfigOnly> configuration = std::make_shared<CoreConfigOnly>();
    std::shared_ptr<ScriptedNetworkMonitor> networkMonitor = std::make_shared<ScriptedNetworkMonitor>();
    std::shared_ptr<ScriptedSessionMonitor> sessionMonitor = std::make_shared<ScriptedSessionMonitor>();
    std::shared_ptr<Core::CoreAccess> mCore;
    std::shared_ptr<QirAPI> api;
};

}  // namespace Qir::test
