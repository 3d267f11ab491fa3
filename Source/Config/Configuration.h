#pragma once

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Source/Config/AppConfig.h"
#include "Source/Config/CoreConfig.h"
#include "Source/Config/ICoreConfigProvider.h"
#include "Source/Config/LoadReport.h"
#include "Source/Config/PublicAppConfig.h"
#include "Source/Config/Section.h"

namespace Corvane::Config {

// The root of the settings tree ("App", "Core", "Version") and the file that keeps it: config.json in
// the application data folder, with the ".cfg" hash file that tells whether it was edited by hand.
class Configuration : public Core::Config::Section, public Core::Config::ICoreConfigProvider {
public:
    // Files larger than this are not read (they cannot be a configuration of this program).
    static constexpr size_t kMaximumFileLength = 64u * 1024u * 1024u;

    Configuration(const Core::Config::CoreConfig& core, const PrivateAppConfig& app, const std::string& fileName,
                  const std::string& hashFileName, bool usePublicSettings);
    // The same, with the files in the given folder instead of the application data folder.
    Configuration(const Core::Config::CoreConfig& core, const PrivateAppConfig& app, const std::string& fileName,
                  const std::string& hashFileName, bool usePublicSettings, const std::string& dataFolder);
    Configuration(const Configuration&) = default;
    ~Configuration() override = default;

    std::unique_ptr<Core::Config::Field> Clone() const override { return std::make_unique<Configuration>(*this); }

    virtual const std::string& GetVersion() const { return GetValue<std::string>("Version"); }
    virtual void SetVersion(const std::string& proposed) { SetValue<std::string>("Version", proposed); }
    virtual void ResetVersion() { ResetValue("Version"); }

    // Reads config.json over the current values (the defaults at start). Problems are logged.
    void Load();
    // Writes config.json and the hash file when a setting changed or when forced.
    virtual void Save(bool force);

    Core::Config::CoreConfig& GetCoreConfig() override;
    PrivateAppConfig& GetAppConfig() { return GetChildAs<PrivateAppConfig>("App"); }

    virtual std::vector<char> ReadFile(const std::string& path);
    // Replaces the file atomically; false (and one log line per run of failures) when it cannot.
    virtual bool WriteFile(const char* text, size_t length, const std::string& path);
    virtual bool UseHashFile() const { return true; }

    // The exact text that Save writes: RapidJSON's pretty form, no trailing line break.
    std::string ToText() const;

    bool IsEdited() const { return mEdited; }
    int GetVersionComparison() const { return mVersionComparison; }
    const std::string& GetConfigPath() const { return mConfigPath; }
    const std::string& GetHashPath() const { return mHashPath; }
    // What the last Load did not take from the file, and why.
    const std::vector<Core::Config::LoadReport::Entry>& GetLoadReport() const { return mLoadReport; }
    // Says again why the last Load kept the file aside (nothing when it did not), to the log or,
    // when the log is off, to standard error: the first Load runs before the log is open.
    void LogKeptAside() const;

    bool PublicSettingsAreProtected() const { return mPublicSettings != nullptr; }
    void ProtectPublicSettings();
    void UnprotectPublicSettings();

protected:
    struct WithoutChildren {};
    // A configuration file without the three standard children (the enciphered file uses it).
    Configuration(WithoutChildren, const std::string& fileName, const std::string& hashFileName, bool usePublicSettings,
                  const std::string& dataFolder);

    void SetFileMode(mode_t mode) { mFileMode = mode; }
    // Reads already loaded bytes as the file's content.
    void LoadBytes(std::vector<char> bytes);

private:
    void ResolvePaths(const std::string& dataFolder, const std::string& fileName, const std::string& hashFileName);
    // Reads the parsed file; the reason it cannot be taken as it is, or empty.
    std::string TakeDocument(const Core::Config::JsonDocument& document);
    std::string ReadDocument(const Core::Config::JsonDocument& document);
    void CheckHashFile();
    void KeepUnreadableFile();
    void KeepFileAside(const std::string& problem);
    void LogLoadReport() const;
    void LoadPublicSettings();
    void SavePublicSettings();
    bool PublicSettingsReadable() const;
    void LinkPublicSettings(std::shared_ptr<PublicAppConfig> publicSettings);

    std::string mConfigPath;
    std::string mHashPath;
    bool mEdited = false;
    int mVersionComparison = 0;
    bool mUsePublicSettings = false;
    std::string mPublicSettingsPath;
    std::shared_ptr<PublicAppConfig> mPublicSettings;
    // The files hold settings of one user (and a screen-cast token): readable by the owner only.
    mode_t mFileMode = 0600;
    bool mWriteFailing = false;
    std::vector<Core::Config::LoadReport::Entry> mLoadReport;
    std::string mKeptAsideMessage;
};

// Parses the bytes as one strict JSON document (text ends at the first zero byte).
bool ParseConfigurationText(const std::vector<char>& bytes, Core::Config::JsonDocument& document);

}  // namespace Corvane::Config
