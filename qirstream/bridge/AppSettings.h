#pragma once

#include <string>

namespace qirstream {

// The application's settings as the SDK reads them: names given to bridges, user-text language,
// the bridge file and its storage key, activation override and monitor intervals.
class AppSettings {
public:
    const std::string& GetAppName() const { return AppName; }
    void SetAppName(const std::string& value) { AppName = value; }
    const std::string& GetDeviceName() const { return DeviceName; }
    void SetDeviceName(const std::string& value) { DeviceName = value; }
    const std::string& GetLanguage() const { return Language; }
    void SetLanguage(const std::string& value) { Language = value; }
    // Empty: the bridge file is kept as plain JSON.
    const std::string& GetStorageEncryptionKey() const { return StorageEncryptionKey; }
    void SetStorageEncryptionKey(const std::string& value) { StorageEncryptionKey = value; }
    const std::string& GetBridgeFileName() const { return BridgeFileName; }
    void SetBridgeFileName(const std::string& value) { BridgeFileName = value; }
    int GetActivationOverride() const { return ActivationOverride; }
    void SetActivationOverride(int value) { ActivationOverride = value; }
    bool HasActivationOverride() const { return ActivationOverride != 0; }
    int GetMonitorIntervalStreamingMs() const { return MonitorIntervalStreamingMs; }
    void SetMonitorIntervalStreamingMs(int value) { MonitorIntervalStreamingMs = value; }
    int GetMonitorIntervalNotStreamingMs() const { return MonitorIntervalNotStreamingMs; }
    void SetMonitorIntervalNotStreamingMs(int value) { MonitorIntervalNotStreamingMs = value; }
    int GetMonitorIntervalConnectionMs() const { return MonitorIntervalConnectionMs; }
    void SetMonitorIntervalConnectionMs(int value) { MonitorIntervalConnectionMs = value; }

private:
    std::string AppName;
    std::string DeviceName;
    std::string Language = "en";
    std::string StorageEncryptionKey;
    std::string BridgeFileName = "bridge.json";
    int ActivationOverride = 0;
    int MonitorIntervalStreamingMs = 5000;
    int MonitorIntervalNotStreamingMs = 15000;
    int MonitorIntervalConnectionMs = 15000;
};

}  // namespace qirstream
