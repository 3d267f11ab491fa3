#include "Source/Config/AppConfig.h"

#include "Source/Config/ConfigPlatform.h"

namespace Corvane::Config {

const bool& AppConfig::GetStartSyncAtStartup() const {
    return m_public ? m_public->GetStartSyncAtStartup() : PrivateAppConfig::GetStartSyncAtStartup();
}

void AppConfig::SetStartSyncAtStartup(const bool& proposed) {
    if (!m_public) {
        PrivateAppConfig::SetStartSyncAtStartup(proposed);
    } else if (Platform::HasElevatedPrivileges()) {
        m_public->SetStartSyncAtStartup(proposed);
    }
}

void AppConfig::ResetStartSyncAtStartup() {
    if (!m_public) {
        PrivateAppConfig::ResetStartSyncAtStartup();
    } else if (Platform::HasElevatedPrivileges()) {
        m_public->ResetStartSyncAtStartup();
    }
}

const unsigned int& AppConfig::GetSyncStartupMode() const {
    return m_public ? m_public->GetSyncStartupMode() : PrivateAppConfig::GetSyncStartupMode();
}

void AppConfig::SetSyncStartupMode(const unsigned int& proposed) {
    if (!m_public) {
        PrivateAppConfig::SetSyncStartupMode(proposed);
    } else if (Platform::HasElevatedPrivileges()) {
        m_public->SetSyncStartupMode(proposed);
    }
}

void AppConfig::ResetSyncStartupMode() {
    if (!m_public) {
        PrivateAppConfig::ResetSyncStartupMode();
    } else if (Platform::HasElevatedPrivileges()) {
        m_public->ResetSyncStartupMode();
    }
}

}  // namespace Corvane::Config
