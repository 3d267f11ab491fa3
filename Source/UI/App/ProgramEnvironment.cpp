#include "Source/UI/App/TarvoAppEnvironment.h"

#include "Source/Audio/PlatformAudioService.h"
#include "Source/AudioCapture/AudioCapturer.h"
#include "Source/Backend/AmazonAWSConfig.h"
#include "Source/Backend/CloudSettings.h"
#include "Source/Backend/OnlineServices.h"
#include "Source/Config/CoreConfig.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Graphics/PlatformGraphicsDriver.h"
#include "Source/Light/Monitors/PlatformNetworkMonitor.h"
#include "Source/Light/QirAPI.h"
#include "Source/Light/Sync/AudioLightSynchronizer.h"
#include "Source/Light/Sync/GraphicsLightSynchronizer.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/PlatformProcessExplorer.h"
#include "Source/ScreenCapture/MultiScreenCapturer.h"
#include "Source/UI/App/NativeEventFilter.h"
#include "support/http/CertificateText.h"
#include "support/http/TrustTable.h"

#include <QSystemTrayIcon>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Corvane {

namespace {

bool InSimulatorMode(const std::shared_ptr<Core::ICoreAccess>& access) {
    const auto configuration = access ? access->GetConfiguration() : nullptr;
    return configuration && configuration->GetCoreConfig().GetUseSimulator();
}

// The text of the file a test switch names; empty when the switch is not set.
std::string SwitchFileText(const char* variable) {
    const char* path = std::getenv(variable);
    if (path == nullptr || path[0] == '\0') {
        return {};
    }
    std::ifstream file(path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The update service's base address; CORVANE_UPDATE_BASE replaces the maker's (a loopback peer for
// tests and the demo), keeping the beta-access gateway's stage path. Such a peer has a certificate
// of its own: with the test switches on, CORVANE_UPDATE_ROOTS names its roots (a PEM file), which
// then replace the pinned ones. Otherwise the pinned roots always stay.
Backend::CloudSettings UpdateServiceSettings(bool testSwitches) {
    Backend::CloudSettings settings = Backend::CloudSettings::Defaults();
    const char* base = std::getenv("CORVANE_UPDATE_BASE");
    if (base == nullptr || base[0] == '\0') {
        return settings;
    }
    settings.releaseUpdateBase = base;
    settings.testUpdateBase = base;
    settings.betaAccessBase = std::string(base) + Backend::CloudSettings::kBetaAccessStage;
    const std::string roots = testSwitches ? SwitchFileText("CORVANE_UPDATE_ROOTS") : std::string();
    if (!roots.empty()) {
        settings.releaseServiceRoots = {roots};
        settings.testServiceRoots = {roots};
        settings.betaAccessRoots = {roots};
    }
    return settings;
}

// The bridge simulator's certificates are signed by a test root. With the test switches on, the
// roots named by CORVANE_SIMULATOR_ROOTS (a PEM file; simulator mode only) or else by
// CORVANE_BRIDGE_ROOTS (a test bridge found on a network of its own) are trusted for bridges.
// Otherwise only the built-in bridge roots are trusted.
void TrustTestBridgeRoots(const std::shared_ptr<Core::ICoreAccess>& access, bool testMode) {
    if (!TestSwitchesOn(access, testMode)) {
        return;
    }
    std::string roots = InSimulatorMode(access) ? SwitchFileText("CORVANE_SIMULATOR_ROOTS") : std::string();
    if (roots.empty()) {
        roots = SwitchFileText("CORVANE_BRIDGE_ROOTS");
    }
    if (!roots.empty()) {
        support::set_additional_bridge_ca_certificates(support::pem_certificate_blocks(roots));
    }
}

}  // namespace

bool TestSwitchesOn(const std::shared_ptr<Core::ICoreAccess>& access, bool testMode) {
    return testMode || InSimulatorMode(access);
}

TarvoAppEnvironment ProgramEnvironment(bool testMode) {
    TarvoAppEnvironment environment;
    auto& makers = environment.coreMakers;
    makers.makeGraphicsDriver = [](const std::shared_ptr<Core::ICoreAccess>& access) {
        return std::shared_ptr<Graphics::IGraphicsDriver>(Graphics::PlatformGraphicsDriver::Create(access));
    };
    makers.makeAudioService = [](Core::ICoreAccess* access) {
        std::int32_t code = 0;
        auto service = Audio::PlatformAudioService::Create(access, code);
        return std::make_pair(std::shared_ptr<Audio::IAudioService>(code == 0 ? service : nullptr),
                              static_cast<int>(code));
    };
    makers.releaseAudioService = [](const std::shared_ptr<Audio::IAudioService>& service) {
        if (service) {
            service->UnInit();
        }
    };
    makers.makeLightApi = [testMode](const std::shared_ptr<Core::ICoreAccess>& access,
                                     const std::shared_ptr<Qir::NetworkMonitor>& monitor) {
        TrustTestBridgeRoots(access, testMode);
        return std::shared_ptr<Qir::IQirAPI>(Qir::QirAPI::Create(access, monitor));
    };
    makers.releaseLightApi = [](const std::shared_ptr<Qir::IQirAPI>& api) {
        Qir::QirAPI::Release(std::dynamic_pointer_cast<Qir::QirAPI>(api));
    };
    makers.processNextFeedback = [](Qir::IQirAPI& api) { return api.ProcessFeedback(); };
    makers.makeProcessExplorer = [] {
        return std::shared_ptr<Util::IProcessExplorer>(std::make_shared<Util::PlatformProcessExplorer>());
    };
    makers.makeScreenCapturer = [](const std::shared_ptr<Core::ICoreAccess>& access) {
        return std::shared_ptr<ScreenCapture::IMultiScreenCapturer>(ScreenCapture::MultiScreenCapturer::Create(access));
    };
    makers.makeAudioCapturer = [](const std::shared_ptr<Core::ICoreAccess>& access, int& errorCode) {
        std::int32_t code = 0;
        auto capturer = AudioCapture::AudioCapturer::Create(access, code);
        errorCode = code;
        return std::shared_ptr<AudioCapture::IAudioCapturer>(capturer);
    };
    environment.makeNetworkMonitor = [] { return Qir::PlatformNetworkMonitor::Create(); };
    environment.makeOnlineServices = [testMode](const std::shared_ptr<Core::ICoreAccess>& access) {
        const auto aws = Backend::AmazonAWSConfig::FromEnvironment(false);
        const bool testSwitches = TestSwitchesOn(access, testMode);
        Backend::BackendTable table{{0, Backend::CreateBackend(0, &aws)},
                                    {1, Backend::CreateBackend(1, nullptr, UpdateServiceSettings(testSwitches))}};
        return std::shared_ptr<Backend::IOnlineServices>(Backend::OnlineServices::Create(table));
    };
    environment.makeGraphicsSynchronizer = [](const std::shared_ptr<Core::ICoreAccess>& access) {
        return std::shared_ptr<Qir::IGraphicsLightSynchronizer>(Qir::GraphicsLightSynchronizer::Create(access));
    };
    environment.makeAudioSynchronizer = [](const std::shared_ptr<Core::ICoreAccess>& access) {
        return std::shared_ptr<Qir::IAudioLightSynchronizer>(Qir::AudioLightSynchronizer::Create(access));
    };
    environment.makeNativeEventFilter = [](const std::weak_ptr<UI::INativeEventHandler>& handler) {
        return UI::CreateNativeEventFilter(handler);
    };
    environment.isSystemTrayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    environment.appVersion = [] { return Util::GetAppVersion(); };
    environment.canUpdateInstallation = [] {
        std::string refusal;
        return Util::CanUpdateInstallation(Util::GetExecutableFolder(), refusal);
    };
    return environment;
}

}  // namespace Corvane
