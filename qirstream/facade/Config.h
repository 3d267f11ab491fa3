#pragma once

#include "qirstream/model/AppSettings.h"
#include "qirstream/model/BridgeSettings.h"
#include "qirstream/transport/StreamSettings.h"

#include <cstdint>
#include <memory>
#include <string>

namespace qirstream {

// Everything an application hands to the streaming facade: the three settings records, shared with
// the collaborators made from them, and the transport of the stream.
class Config {
public:
    static constexpr const char* KeyBridgeSettings = "BridgeSettings";
    static constexpr const char* KeyStreamSettings = "StreamSettings";
    static constexpr const char* KeyAppSettings = "AppSettings";
    static constexpr const char* KeyStreamingMode = "StreamingMode";

    // Streaming mode 1 sends the stream over plain UDP; every other value over DTLS.
    static constexpr std::int32_t StreamingModeUdp = 1;

    Config(std::string appName, std::string deviceName, std::string storageEncryptionKey, std::string language,
           std::string region);
    ~Config();

    Config(const Config&) = default;
    Config& operator=(const Config&) = default;

    const std::shared_ptr<qirstream::BridgeSettings>& GetBridgeSettings() const { return BridgeSettings; }
    void SetBridgeSettings(const std::shared_ptr<qirstream::BridgeSettings>& value) { BridgeSettings = value; }
    const std::shared_ptr<qirstream::StreamSettings>& GetStreamSettings() const { return StreamSettings; }
    void SetStreamSettings(const std::shared_ptr<qirstream::StreamSettings>& value) { StreamSettings = value; }
    const std::shared_ptr<qirstream::AppSettings>& GetAppSettings() const { return AppSettings; }
    void SetAppSettings(const std::shared_ptr<qirstream::AppSettings>& value) { AppSettings = value; }
    const std::int32_t& GetStreamingMode() const { return StreamingMode; }
    void SetStreamingMode(const std::int32_t& value) { StreamingMode = value; }

private:
    std::shared_ptr<qirstream::BridgeSettings> BridgeSettings;
    std::shared_ptr<qirstream::StreamSettings> StreamSettings;
    std::shared_ptr<qirstream::AppSettings> AppSettings;
    std::int32_t StreamingMode = 0;
};

using ConfigPtr = std::shared_ptr<Config>;

} // namespace qirstream
