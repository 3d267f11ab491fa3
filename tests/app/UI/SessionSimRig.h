#pragma once

#include "common/app/XTestPattern.h"
#include "common/app/LightApiRig.h"
#include "Source/Config/Configuration.h"
#include "Source/Config/DefaultConfiguration.h"
#include "Source/Light/QirAPI.h"
#include "Source/Light/SecureBridgeFileStorageAccessor.h"
#include "Source/UI/App/TarvoApp.h"
#include "Source/UI/App/TarvoAppEnvironment.h"
#include "Source/UI/UserMessageManager.h"
#include "qirstream/model/QirStreamData.h"
#include "tests/common/display/XvfbDisplay.h"
#include "tests/common/files/ScratchFolder.h"
#include "tests/common/pulse/PulseServer.h"
#include "tests/common/qt/EventLoop.h"
#include "tests/common/qt/GuiApplication.h"
#include "tests/qirstream/bridge/BridgeSimSupport.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace Corvane::test {

using corvane::test::BridgeSimProcess;

// The running program against the bridge simulator: the application object with the program's own
// services (light API, X11 screen capture on a private Xvfb, audio capture on a private PulseAudio,
// both light synchronisers), a bridge already paired in bridge.json, the entertainment stream over
// DTLS. Only the system-event filter, the online services and the network monitor are left out or
// scripted. Everything is shared by the tests of a suite: starting it costs seconds.
class SessionSimRig {
public:
    bool Start() {
        if (!display.start({640, 360, 24, {}})) {
            failure = "Xvfb: " + display.serverOutput();
            return false;
        }
        setenv("DISPLAY", display.name().c_str(), 1);
        picture = std::make_unique<corvane::test::XTestPattern>(display.name());
        setenv("XDG_SESSION_TYPE", "x11", 1);
        unsetenv("WAYLAND_DISPLAY");
        if (!pulse.Start()) {
            failure = "PulseAudio did not start";
            return false;
        }
        pulse.UseForThisProcess();
        if (!sim.started() || !sim.warm_up_https()) {
            failure = "simulator: " + sim.output();
            return false;
        }
        support::set_additional_bridge_ca_certificates(
            corvane::test::PemBlocks(corvane::test::ReadFile(corvane::test::PkiDir() + "/roots.pem")));
        if (!TestQt::EnsureGuiApplication()) {
            failure = "no GUI application";
            return false;
        }
        return WritePairedBridge();
    }

    // A fresh application object over a fresh configuration; it connects to the paired bridge.
    std::shared_ptr<TarvoApp> Launch(const std::string& appMode) {
        configuration = Config::CreateDefaultConfiguration(folder.path());
        configuration->GetAppConfig().SetAgreement(true);
        configuration->GetAppConfig().SetStartSyncAtStartup(false);
        configuration->GetAppConfig().SetReconnect(60000);
        configuration->GetCoreConfig().GetAppMode().SetDefault(appMode);
        auto app = std::make_shared<TarvoApp>(Environment());
        if (!app->PreInit(configuration, nullptr, true, false)) {
            return nullptr;
        }
        return app;
    }

    TarvoAppEnvironment Environment() {
        TarvoAppEnvironment environment = ProgramEnvironment();
        Qir::QirAPI::Options options;
        options.dataFolder = folder.path();
        options.reconnectDelay = std::chrono::milliseconds(10);
        options.makeSessionMonitor = [monitor = sessionMonitor] { return monitor; };
        const int dtlsPort = sim.port("dtls");
        environment.coreMakers.makeLightApi = [options, dtlsPort](const std::shared_ptr<Core::ICoreAccess>& access,
                                                                  const std::shared_ptr<Qir::NetworkMonitor>& monitor) {
            auto api = Qir::QirAPI::Create(access, monitor, options);
            api->GetSdk()->GetConfig()->GetStreamSettings()->SetStreamingPort(dtlsPort);
            return std::shared_ptr<Qir::IQirAPI>(api);
        };
        environment.makeNetworkMonitor = [monitor = networkMonitor] {
            return std::shared_ptr<Qir::NetworkMonitor>(monitor);
        };
        environment.makeOnlineServices = nullptr;
        environment.makeNativeEventFilter = nullptr;
        environment.isSystemTrayAvailable = [] { return false; };
        environment.appVersion = [] { return std::wstring(L"0.0.0.0"); };
        return environment;
    }

    // The whole screen in one colour (0xRRGGBB).
    void PaintScreen(std::uint32_t rgb) { picture->paint({{0, 0, 640, 360, rgb}}); }

    // The 16-bit colours of the stream channels in the last message the simulator received.
    std::vector<std::array<int, 3>> LastChannelColours() const {
        std::vector<std::array<int, 3>> colours;
        const auto frames = support::JSONNode::parse(sim.control("GET", "/control/frames?last=1").body);
        if (frames.size() == 0) {
            return colours;
        }
        for (const auto& channel : frames.at(0).get("channels")) {
            colours.push_back({static_cast<int>(channel.get("r").as_int()), static_cast<int>(channel.get("g").as_int()),
                               static_cast<int>(channel.get("b").as_int())});
        }
        return colours;
    }

    // Whether anything records from the sound server (the audio capturer's stream).
    bool SoundRecorded() const {
        const auto run = pulse.Pactl({"list", "short", "source-outputs"});
        return run.exit_code == 0 && run.output.find_first_not_of(" \n") != std::string::npos;
    }

    bool AreaStreamed() const { return corvane::test::AreaActive(sim); }
    std::size_t Frames() const { return corvane::test::FramesReceived(sim); }
    void ClearFrames() { sim.control("DELETE", "/control/frames"); }

    // The bridge stops answering: every request is reset and the event stream ends.
    bool TakeBridgeAway() {
        return sim.control("POST", "/control/faults", R"({"path":"/*","action":"reset"})").status == 200 &&
               sim.control("POST", "/control/eventstream/reset").status == 200;
    }
    bool BringBridgeBack() { return sim.control("DELETE", "/control/faults").status == 200; }

    corvane::test::ScratchFolder folder;
    corvane::test::XvfbDisplay display;
    std::unique_ptr<corvane::test::XTestPattern> picture;
    corvane::test::PulseServer pulse;
    BridgeSimProcess sim{corvane::test::bridge_sim_binary(),
                         corvane::test::PkiDir(),
                         {"--fixture", corvane::test::bridge_sim_fixture("one-area.json"), "--link-pressed"},
                         BridgeSimProcess::Dtls::on};
    std::shared_ptr<Qir::test::ScriptedNetworkMonitor> networkMonitor =
        std::make_shared<Qir::test::ScriptedNetworkMonitor>();
    std::shared_ptr<Qir::test::ScriptedSessionMonitor> sessionMonitor =
        std::make_shared<Qir::test::ScriptedSessionMonitor>();
    std::shared_ptr<Config::Configuration> configuration;
    std::string failure;

private:
    bool WritePairedBridge() {
        auto settings = std::make_shared<qirstream::BridgeSettings>();
        auto bridge = std::make_shared<qirstream::Bridge>(settings);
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
        auto data = std::make_shared<qirstream::QirStreamData>(settings);
        data->GetBridges()->clear();
        data->GetBridges()->push_back(bridge);
        Qir::SecureBridgeFileStorageAccessor storage(std::filesystem::path(folder.path()) / "bridge.json", settings);
        bool saved = false;
        storage.Save(data, [&saved](qirstream::OperationResult result) { saved = result == qirstream::OPERATION_SUCCESS; });
        if (!saved) {
            failure = "bridge.json not written";
        }
        return saved;
    }
};

}  // namespace Corvane::test
