#include "Source/Config/AppConfig.h"

#include "Source/Config/ConfigPlatform.h"

namespace Corvane::Config {

const bool& AppConfig::GetStartSyncAtStartup() const {
    return mPublic ? mPublic->GetStartSyncAtStartup() : PrivateAppConfig::GetStartSyncAtStartup();
}

void AppConfig::SetStartSyncAtStartup(const bool& proposed) {
    if (!mPublic) {
        PrivateAppConfig::SetStartSyncAtStartup(proposed);
    } else if (Platform::HasElevatedPrivileges()) {
        mPublic->SetStartSyncAtStartup(proposed);
    }
}

void AppConfig::ResetStartSyncAtStartup() {
    if (!mPublic) {
        PrivateAppConfig::ResetStartSyncAtStartup();
    } else if (Platform::HasElevatedPrivileges()) {
        mPublic->ResetStartSyncAtStartup();
    }
}

const unsigned int& AppConfig::GetSyncStartupMode() const {
    return mPublic ? mPublic->GetSyncStartupMode() : PrivateAppConfig::GetSyncStartupMode();
}

void AppConfig::SetSyncStartupMode(const unsigned int& proposed) {
    if (!mPublic) {
        PrivateAppConfig::SetSyncStartupMode(proposed);
    } else if (Platform::HasElevatedPrivileges()) {
        mPublic->SetSyncStartupMode(proposed);
    }
}

void AppConfig::ResetSyncStartupMode() {
    if (!mPublic) {
        PrivateAppConfig::ResetSyncStartupMode();
    } else if (Platform::HasElevatedPrivileges()) {
        mPublic->ResetSyncStartupMode();
    }
}

}  // namespace Corvane::Config
