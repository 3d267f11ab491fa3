#include "qirstream/facade/Config.h"

#include <utility>

namespace qirstream {

Config::Config(std::string appName, std::string deviceName, std::string storageEncryptionKey, std::string language,
               std::string region)
    : BridgeSettings(std::make_shared<qirstream::BridgeSettings>())
    , StreamSettings(std::make_shared<qirstream::StreamSettings>())
    , AppSettings(std::make_shared<qirstream::AppSettings>())
    , StreamingMode(0)
{
    AppSettings->SetAppName(appName);
    AppSettings->SetDeviceName(deviceName);
    AppSettings->SetLanguage(language);
    AppSettings->SetRegion(region);
    AppSettings->SetStorageEncryptionKey(storageEncryptionKey);
}

Config::~Config()
{
    BridgeSettings = nullptr;
    StreamSettings = nullptr;
    AppSettings = nullptr;
}

} // namespace qirstream
