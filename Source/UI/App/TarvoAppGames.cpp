// The application object's game side: the AI content tracker with the explosion effect on the
// stream, its single-display rule and its developer view.

#include "Source/Light/IQirAPI.h"
#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/Executor.h"
#include "Source/Platform/Log.h"
#include "Source/Tracker/AIContentTracker.h"
#include "Source/Tracker/AIDebugImage.h"
#include "Source/Tracker/AIExplosionEffect.h"
#include "Source/Tracker/AIModelSettings.h"
#include "Source/UI/App/TarvoApp.h"
#include "Source/UI/AppUtil.h"
#include "Source/UI/Settings.h"
#include "Source/UI/UserMessageManager.h"

#include <QQuickWindow>

namespace Corvane {

std::shared_ptr<AIContentTracker> TarvoApp::CreateAIContentTracker() {
    // Each initialisation of the tracker (on the executor's worker) makes a new effect.
    const std::weak_ptr<Core::ICoreAccess> weakCore = mCoreAccess;
    const auto configuration = mConfiguration;
    auto makeEffect = [weakCore, configuration]() -> std::shared_ptr<IAIEffect> {
        const auto core = weakCore.lock();
        if (!core) {
            Util::Log("[AIContentTracer.Init] Can't get core access!");
            return nullptr;
        }
        return AIExplosionEffect::Create(core, configuration, &AppUtil::Instance());
    };
    auto tracker =
        AIContentTracker::Create(mCoreAccess, mConfiguration, AIModelSettings::FromBuild(), {}, std::move(makeEffect));
    // The mapped effects follow the selected area's brightness.
    tracker->SetAreaBrightnessSource([weakCore]() -> double {
        const auto core = weakCore.lock();
        const auto lightApi = core ? core->GetQirAPI() : nullptr;
        return lightApi ? static_cast<double>(lightApi->GetSelectedArea().Brightness.load()) : 0.0;
    });
    return tracker;
}

void TarvoApp::FollowAIDisplayRule(int32_t warningIndex) {
    if (!mAIContentTracker) {
        return;
    }
    // The detector works on one display: while the capture delivers more, the warning shows and the
    // settings go back to the automatic (single) display.
    const std::weak_ptr<TarvoApp> weakSelf = weak_from_this();
    mAIContentTracker->SetMultipleDisplaysHandler([weakSelf, warningIndex] {
        const auto self = weakSelf.lock();
        const auto executor = self && self->mCoreAccess ? self->mCoreAccess->GetExecutor() : nullptr;
        if (!executor) {
            return;
        }
        emit AppUtil::Instance().ShowWarningMessage(warningIndex);
        executor->QueueTask([weakSelf, warningIndex] {
            const auto app = weakSelf.lock();
            if (!app || app->mSettings == nullptr) {
                return;
            }
            // Every frame set until the switch takes effect queues one of these: only the one that
            // switches says so in the log.
            const bool switching = !app->mSettings->GetAutomaticDisplay();
            if (switching && app->mUserMessageManager != nullptr && warningIndex >= 0) {
                Util::Log("[TarvoApp] %s\n",
                          app->mUserMessageManager->GetWarningText(warningIndex).toUtf8().constData());
            }
            app->mSettings->SetAutomaticDisplay(true, false);
        });
    });
}

AIDebugImage* TarvoApp::DebugAIImage() const {
    if (!mDebugAIWindow) {
        return nullptr;
    }
    auto* image = qobject_cast<AIDebugImage*>(mDebugAIWindow->property("contentImage").value<QObject*>());
    if (image != nullptr && mCoreAccess) {
        image->SetExecutor(mCoreAccess->GetExecutor());
    }
    return image;
}

void TarvoApp::ShowAIResultsInDebugView() {
    // The developer's AI window is fed while developer mode is on (and the window is shown).
    if (mAIContentTracker) {
        mAIContentTracker->SetDebugView(mDeveloperMode ? DebugAIImage() : nullptr);
    }
}

}  // namespace Corvane
