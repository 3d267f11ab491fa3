// The application object's online services: the analytics client and the remote control.

#include "Source/Analytics/AnalyticsClient.h"
#include "Source/Config/Configuration.h"
#include "Source/Light/Monitors/NetworkMonitor.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/TextConversions.h"
#include "Source/Remote/PublicControl.h"
#include "Source/UI/App/RemoteControlledApp.h"
#include "Source/UI/App/TarvoApp.h"
#include "Source/UI/AppAnalyticsProperties.h"
#include "Source/UI/AppUtil.h"

#include <QLocale>
#include <QSysInfo>

namespace Corvane {

namespace {

constexpr size_t kNetworkConnected = 96;
constexpr size_t kNetworkDisconnected = 97;

}  // namespace

void TarvoApp::CreateAnalyticsClient() {
    mAnalyticsProperties = std::make_shared<AppAnalyticsProperties>(mCoreAccess, mConfiguration, mSecureConfiguration);
    Analytics::AnalyticsIdentity identity;
    identity.osName = Util::ToStdString(QSysInfo::productType());
    identity.osVersion = Util::ToStdString(QSysInfo::productVersion());
    identity.language = Util::ToStdString(QLocale::languageToString(QLocale().language()));
    mAnalyticsClient = std::make_shared<Analytics::AnalyticsClient>(
        mAnalyticsProperties->MakeHost(), mConfiguration->GetAppConfig().GetAgreement(), identity,
        Analytics::AnalyticsSettings::Defaults(TestSwitchesOn(mCoreAccess, mTestMode)),
        Util::ToUtf8(Util::GetAppVersion()));

    // The monitor reports on its own thread; events are tracked on the GUI thread.
    if (mNetworkMonitor && mCoreAccess) {
        const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
        const auto executor = mCoreAccess->GetExecutor();
        auto track = [weakSelf, executor](size_t id) {
            return [weakSelf, executor, id](bool, bool) {
                if (!executor)
                    return;
                executor->QueueTask([weakSelf, id] {
                    const auto self = weakSelf.lock();
                    if (self && self->mAnalyticsClient)
                        self->mAnalyticsClient->TrackEvent(id);
                });
            };
        };
        mNetworkMonitor->AddCallbacks(track(kNetworkConnected), track(kNetworkDisconnected));
    }
}

void TarvoApp::StartOnlineServices() {
    if (!mAnalyticsClient) {
        CreateAnalyticsClient();
    }
    // The main initialisation announces its end; the remote control is made then, once the
    // application's state and windows exist.
    connect(&AppUtil::Instance(), &AppUtil::AppIsInitialized, this, [this](TarvoApp* application) {
        if (application == this) {
            OnMainInitialisedOnline();
        }
    });
}

void TarvoApp::OnMainInitialisedOnline() {
    if (mPublicControl == nullptr) {
        mRemoteControlledApp = std::make_shared<RemoteControlledApp>(shared_from_this());
        mPublicControl = new PublicControl(this);
        mPublicControl->Init(mRemoteControlledApp, mCoreAccess ? mCoreAccess->GetExecutor() : nullptr);
    }
}

}  // namespace Corvane
