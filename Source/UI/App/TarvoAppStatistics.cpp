#include "Source/UI/App/TarvoApp.h"

#include "Source/Platform/CoreAccess.h"
#include "Source/Platform/IProcessExplorer.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/TextConversions.h"

#include <chrono>
#include <string>
#include <vector>

namespace Corvane {

namespace {

// One sample about every second at the pump's 33 ms.
constexpr int32_t kTicksPerSample = 30;

bool IsReady(const std::future<void>& future) {
    return future.valid() && future.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

void TarvoApp::CollectUsageStatistics() {
    if (mAppMode == UIType::Audio) {
        SampleAudioUsage();
    } else if (UIType::IsCaptureMode(mAppMode)) {
        SampleFrontmostUsage();
    }
}

// Audio: the application in front when it is known, else every known application that runs.
void TarvoApp::SampleAudioUsage() {
    const auto explorer = mCoreAccess ? mCoreAccess->GetProcessExplorer() : nullptr;
    if (!explorer) {
        return;
    }
    if (!mRunningAppsFuture.valid()) {
        if (++mUpdateTickCount % kTicksPerSample == 0) {
            explorer->GetAppListAsync(mRunningAppsFuture, &mRunningApps);
        }
        return;
    }
    if (!IsReady(mRunningAppsFuture)) {
        return;
    }
    auto& whitelist = AppLogWhitelist::Instance();
    Util::Process frontmost;
    explorer->GetFrontmostApp(frontmost);
    std::string processName;
    int frontmostEntry = -1;
    if (!IsFilteredApp(frontmost, processName)) {
        frontmostEntry = whitelist.FindFirst(processName, Util::ToUtf8(frontmost.title));
    }
    bool counted = false;
    if (frontmostEntry >= 0) {
        whitelist.AddHit(frontmostEntry);
        counted = true;
    } else {
        std::vector<std::pair<std::string, std::string>> others;
        for (const Util::Process& app : mRunningApps) {
            if (app.pid != frontmost.pid && !IsFilteredApp(app, processName)) {
                others.emplace_back(processName, Util::ToUtf8(app.title));
            }
        }
        const auto& entries = whitelist.GetEntries();
        for (size_t index = 0; index < entries.size(); ++index) {
            for (const auto& [name, title] : others) {
                if (entries[index].Matches(name, title)) {
                    whitelist.AddHit(static_cast<int>(index));
                    counted = true;
                    break;
                }
            }
        }
    }
    if (!counted) {
        ++mUnknownAppSamples;
    }
    mRunningApps.clear();
    mRunningAppsFuture = std::future<void>();
}

// Games and Video: the application in front.
void TarvoApp::SampleFrontmostUsage() {
    if (++mUpdateTickCount % kTicksPerSample != 0) {
        return;
    }
    const auto explorer = mCoreAccess ? mCoreAccess->GetProcessExplorer() : nullptr;
    if (!explorer) {
        return;
    }
    Util::Process frontmost;
    explorer->GetFrontmostApp(frontmost);
    std::string processName;
    if (IsFilteredApp(frontmost, processName)) {
        ++mUnknownAppSamples;
        return;
    }
    const std::string title = Util::ToUtf8(frontmost.title.empty() ? frontmost.name : frontmost.title);
    if (!mProtectedContentWarned && Util::IsWindowSharingDisabled(frontmost)) {
        WarnProtectedContentOnce();
    }
    auto& whitelist = AppLogWhitelist::Instance();
    const int entry = whitelist.FindFirst(processName, title);
    if (entry < 0) {
        ++mUnknownAppSamples;
        return;
    }
    whitelist.AddHit(entry);
    if (mAppMode == UIType::Video && whitelist.GetEntries()[static_cast<size_t>(entry)].drm) {
        WarnProtectedContentOnce();
    }
}

void TarvoApp::WarnProtectedContentOnce() {
    if (!mProtectedContentWarned) {
        ShowUserMessage(AppMessage::WarningProtectedContent, true);
        mProtectedContentWarned = true;
    }
}

}  // namespace Corvane
