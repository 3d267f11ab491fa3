#pragma once

#include <cstdint>
#include <string>

namespace qirstream {

// The application's settings as the SDK reads them. Configure the record completely before the
// facade is built: nothing guards the fields, and the SDK reads them from its worker threads.
class AppSettings {
public:
    static constexpr const char* KeyActivationOverride = "ActivationOverride";
    static constexpr const char* KeyAutoStartAtConnection = "AutoStartAtConnection";
    static constexpr const char* KeyUseRenderThread = "UseRenderThread";
    static constexpr const char* KeyAppName = "AppName";
    static constexpr const char* KeyDeviceName = "DeviceName";
    static constexpr const char* KeyLanguage = "Language";
    static constexpr const char* KeyRegion = "Region";
    static constexpr const char* KeyBridgeFileName = "BridgeFileName";
    static constexpr const char* KeyMonitorIntervalStreamingMs = "MonitorIntervalStreamingMs";
    static constexpr const char* KeyMonitorIntervalNotStreamingMs = "MonitorIntervalNotStreamingMs";
    static constexpr const char* KeyMonitorIntervalConnectionMs = "MonitorIntervalConnectionMs";
    static constexpr const char* KeyStorageEncryptionKey = "StorageEncryptionKey";
    static constexpr const char* KeyLightsRetainColor = "LightsRetainColor";

    // Stream start mode on new-generation bridges: 0 never takes a session over, 1 takes over the
    // selected area, 2 also takes over another application's area when no session is free.
    const std::int32_t& GetActivationOverride() const { return ActivationOverride; }
    void SetActivationOverride(const std::int32_t& value) { ActivationOverride = value; }
    bool HasActivationOverride() const { return ActivationOverride != 0; }

    const bool& GetAutoStartAtConnection() const { return AutoStartAtConnection; }
    void SetAutoStartAtConnection(const bool& value) { AutoStartAtConnection = value; }
    const bool& GetUseRenderThread() const { return UseRenderThread; }
    void SetUseRenderThread(const bool& value) { UseRenderThread = value; }

    const std::string& GetAppName() const { return AppName; }
    void SetAppName(const std::string& value) { AppName = value; }
    const std::string& GetDeviceName() const { return DeviceName; }
    void SetDeviceName(const std::string& value) { DeviceName = value; }
    const std::string& GetLanguage() const { return Language; }
    void SetLanguage(const std::string& value) { Language = value; }
    const std::string& GetRegion() const { return Region; }
    void SetRegion(const std::string& value) { Region = value; }
    const std::string& GetBridgeFileName() const { return BridgeFileName; }
    void SetBridgeFileName(const std::string& value) { BridgeFileName = value; }

    const std::int32_t& GetMonitorIntervalStreamingMs() const { return MonitorIntervalStreamingMs; }
    void SetMonitorIntervalStreamingMs(const std::int32_t& value) { MonitorIntervalStreamingMs = value; }
    const std::int32_t& GetMonitorIntervalNotStreamingMs() const { return MonitorIntervalNotStreamingMs; }
    void SetMonitorIntervalNotStreamingMs(const std::int32_t& value) { MonitorIntervalNotStreamingMs = value; }
    const std::int32_t& GetMonitorIntervalConnectionMs() const { return MonitorIntervalConnectionMs; }
    void SetMonitorIntervalConnectionMs(const std::int32_t& value) { MonitorIntervalConnectionMs = value; }

    // Empty: the bridge file is kept as plain JSON.
    const std::string& GetStorageEncryptionKey() const { return StorageEncryptionKey; }
    void SetStorageEncryptionKey(const std::string& value) { StorageEncryptionKey = value; }
    const bool& GetLightsRetainColor() const { return LightsRetainColor; }
    void SetLightsRetainColor(const bool& value) { LightsRetainColor = value; }

private:
    std::int32_t ActivationOverride = 1;
    bool AutoStartAtConnection = true;
    bool UseRenderThread = true;
    std::string AppName;
    std::string DeviceName;
    std::string Language = "en";
    std::string Region = "US";
    std::string BridgeFileName = "bridge.json";
    std::int32_t MonitorIntervalStreamingMs = 5000;
    std::int32_t MonitorIntervalNotStreamingMs = 15000;
    std::int32_t MonitorIntervalConnectionMs = 15000;
    std::string StorageEncryptionKey;
    bool LightsRetainColor = false;
};

} // namespace qirstream
