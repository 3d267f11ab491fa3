#include "Source/Config/Configuration.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <exception>

#include "Source/Config/AtomicFile.h"
#include "Source/Config/ConfigHash.h"
#include "Source/Config/ConfigJsonWriter.h"
#include "Source/Config/ConfigPlatform.h"
#include "support/helpers/DamagedFile.h"

namespace Corvane::Config {

using namespace Core::Config;

namespace {

// Deeply nested input must not exhaust the stack: the iterative parser keeps its own.
constexpr unsigned kParseFlags = rapidjson::kParseIterativeFlag;

uint64_t ReadStoredHash(const std::vector<char>& bytes) {
    size_t index = 0;
    while (index < bytes.size() && std::isspace(static_cast<unsigned char>(bytes[index]))) {
        ++index;
    }
    uint64_t value = 0;
    for (; index < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[index])); ++index) {
        value = value * 10 + static_cast<uint64_t>(bytes[index] - '0');
    }
    return value;
}

}  // namespace

bool ParseConfigurationText(const std::vector<char>& bytes, JsonDocument& document) {
    std::vector<char> text(bytes);
    text.push_back('\0');
    document.Parse<kParseFlags>(text.data());
    return !document.HasParseError();
}

Configuration::Configuration(const CoreConfig& core, const PrivateAppConfig& app, const std::string& fileName,
                             const std::string& hashFileName, bool usePublicSettings)
    : Configuration(core, app, fileName, hashFileName, usePublicSettings, Platform::AppDataFolder()) {}

Configuration::Configuration(const CoreConfig& core, const PrivateAppConfig& app, const std::string& fileName,
                             const std::string& hashFileName, bool usePublicSettings, const std::string& dataFolder)
    : mUsePublicSettings(usePublicSettings) {
    AddClone("Core", core);
    AddClone("App", app);
    AddScalar<std::string>("Version", Platform::ProgramVersion(), NoModification<std::string>());
    ResolvePaths(dataFolder, fileName, hashFileName);
}

Configuration::Configuration(WithoutChildren, const std::string& fileName, const std::string& hashFileName,
                             bool usePublicSettings, const std::string& dataFolder)
    : mUsePublicSettings(usePublicSettings) {
    ResolvePaths(dataFolder, fileName, hashFileName);
}

void Configuration::ResolvePaths(const std::string& dataFolder, const std::string& fileName,
                                 const std::string& hashFileName) {
    Platform::CreateFolder(dataFolder);
    mConfigPath = dataFolder + "/" + fileName;
    mHashPath = dataFolder + "/" + hashFileName;
}

CoreConfig& Configuration::GetCoreConfig() {
    return GetChildAs<CoreConfig>("Core");
}

std::string Configuration::ToText() const {
    JsonDocument document;
    const JsonValue value = ToJson(document.GetAllocator());
    return PrettyJsonText(value);
}

void Configuration::Load() {
    ConfigurationChanged = true;
    if (mUsePublicSettings) {
        LoadPublicSettings();
    }
    LoadBytes(ReadFile(mConfigPath));
}

void Configuration::LoadBytes(std::vector<char> bytes) {
    mLoadReport.clear();
    mKeptAsideMessage.clear();
    if (bytes.empty()) {
        Platform::Log("Error parsing json file: %s %d %u\n", mConfigPath.c_str(), 0, 0u);
        KeepUnreadableFile();
        return;
    }
    JsonDocument document;
    if (!ParseConfigurationText(bytes, document)) {
        Platform::Log("Error parsing json file: %s %d %u\n", mConfigPath.c_str(),
                      static_cast<int>(document.GetParseError()), static_cast<unsigned>(document.GetErrorOffset()));
        KeepFileAside("is not one JSON document");
        return;
    }
    const std::string problem = TakeDocument(document);
    LogLoadReport();
    if (!problem.empty()) {
        KeepFileAside(problem);
        return;
    }
    if (UseHashFile()) {
        CheckHashFile();
    }
}

std::string Configuration::TakeDocument(const JsonDocument& document) {
    LoadReport report;
    std::string problem;
    try {
        problem = ReadDocument(document);
    } catch (const std::exception& error) {
        // Nothing of a stored file may stop the program: what it holds is not taken.
        Reset();
        problem = std::string("cannot be read as settings (") + error.what() + "), defaults used";
    }
    for (const LoadReport::Entry& entry : report.Entries()) {
        // "Version" always holds the running program's version; the file's is read by Load itself.
        if (entry.path == "/Version") {
            continue;
        }
        mLoadReport.push_back(entry);
        if (problem.empty() && entry.sectionDropped) {
            problem = entry.path == "/" ? "has a root that is not a JSON object, defaults used"
                                        : "has " + entry.path + " that is not a JSON object, its defaults used";
        }
    }
    return problem;
}

std::string Configuration::ReadDocument(const JsonDocument& document) {
    std::string fileVersion;
    if (document.IsObject()) {
        const auto version = document.FindMember("Version");
        if (version != document.MemberEnd() && version->value.IsString()) {
            fileVersion.assign(version->value.GetString(), version->value.GetStringLength());
        }
    }
    if (fileVersion.empty()) {
        FromJson(document, document, "", "");
        return {};
    }
    if (!HasChild("Version")) {
        // A file of this kind never holds a version (save.dat): it is not one this program wrote.
        Reset();
        return "holds a \"Version\", which this file never has, defaults used";
    }
    const std::string programVersion = GetVersion();
    mVersionComparison = Platform::CompareVersions(programVersion, fileVersion);
    const Platform::Version parsed = Platform::ParseVersion(fileVersion);
    if (parsed.major == 1 && parsed.minor <= 1) {
        // Versions 1.0 and 1.1 kept the members of "Core" and "App" at the top level.
        GetChild("Core").FromJson(document, document, fileVersion, programVersion);
        GetChild("App").FromJson(document, document, fileVersion, programVersion);
        return {};
    }
    FromJson(document, document, fileVersion, programVersion);
    return {};
}

void Configuration::CheckHashFile() {
    std::vector<char> stored;
    if (!ReadWholeFile(mHashPath, 4096, stored)) {
        return;
    }
    mEdited = ReadStoredHash(stored) != ConfigHash(ToText());
}

// A file that is there but gave no bytes: unreadable, far too large, or not a file at all. A
// missing or empty file has nothing worth keeping.
void Configuration::KeepUnreadableFile() {
    struct stat status {};
    if (::lstat(mConfigPath.c_str(), &status) != 0 || (S_ISREG(status.st_mode) && status.st_size == 0)) {
        return;
    }
    if (S_ISREG(status.st_mode) && static_cast<unsigned long long>(status.st_size) > kMaximumFileLength) {
        KeepFileAside("is larger than " + std::to_string(kMaximumFileLength) + " bytes");
    } else {
        KeepFileAside(S_ISREG(status.st_mode) ? "cannot be read" : "is not a file");
    }
}

// Moves the file aside before defaults are saved over it, so that nothing the user had is lost.
void Configuration::KeepFileAside(const std::string& problem) {
    const std::string kept = support::keep_damaged_file(mConfigPath);
    if (kept.empty()) {
        mKeptAsideMessage = "[Configuration::Load] " + mConfigPath + " " + problem + " and cannot be kept aside\n";
    } else {
        mKeptAsideMessage = "[Configuration::Load] " + mConfigPath + " " + problem + "; kept as " + kept + "\n";
    }
    Platform::Log("%s", mKeptAsideMessage.c_str());
}

void Configuration::LogKeptAside() const {
    if (!mKeptAsideMessage.empty()) {
        Platform::Notice(mKeptAsideMessage);
    }
}

void Configuration::LogLoadReport() const {
    for (const LoadReport::Entry& entry : mLoadReport) {
        Platform::Log("[Configuration::Load] %s %s: %s\n", mConfigPath.c_str(), entry.path.c_str(),
                      entry.reason.c_str());
    }
}

void Configuration::Save(bool force) {
    if (!ConfigurationChanged && !force) {
        return;
    }
    const std::string text = ToText();
    const bool written = WriteFile(text.data(), text.size(), mConfigPath);
    if (written && UseHashFile()) {
        const std::string hash = std::to_string(ConfigHash(text));
        if (!WriteFileAtomically(mHashPath, hash.data(), hash.size(), mFileMode)) {
            Platform::Log("Unable to open hash file %s\n", mHashPath.c_str());
        }
    }
    if (mUsePublicSettings && mPublicSettings && Platform::HasElevatedPrivileges()) {
        SavePublicSettings();
    }
    // A failed write leaves the change pending, so the next tick tries again.
    if (written) {
        ConfigurationChanged = false;
    }
}

std::vector<char> Configuration::ReadFile(const std::string& path) {
    std::vector<char> bytes;
    if (!ReadWholeFile(path, kMaximumFileLength, bytes)) {
        Platform::Log("Unable to read config file %s\n", path.c_str());
        bytes.clear();
    }
    return bytes;
}

bool Configuration::WriteFile(const char* text, size_t length, const std::string& path) {
    if (!WriteFileAtomically(path, text, length, mFileMode)) {
        if (!mWriteFailing) {
            Platform::Log("Unable to write config file %s\n", path.c_str());
        }
        mWriteFailing = true;
        return false;
    }
    mWriteFailing = false;
    return true;
}

bool Configuration::PublicSettingsReadable() const {
    return !mPublicSettingsPath.empty() && ::access(mPublicSettingsPath.c_str(), R_OK) == 0;
}

void Configuration::LinkPublicSettings(std::shared_ptr<PublicAppConfig> publicSettings) {
    mPublicSettings = std::move(publicSettings);
    if (auto* app = dynamic_cast<AppConfig*>(&GetAppConfig())) {
        app->SetPublicSettings(mPublicSettings);
    }
}

void Configuration::LoadPublicSettings() {
    if (!PublicSettingsReadable()) {
        return;
    }
    std::vector<char> bytes;
    JsonDocument document;
    if (!ReadWholeFile(mPublicSettingsPath, kMaximumFileLength, bytes) || bytes.empty() ||
        !ParseConfigurationText(bytes, document)) {
        Platform::Log("Error parsing json file: %s %d %u\n", mPublicSettingsPath.c_str(),
                      static_cast<int>(document.GetParseError()), static_cast<unsigned>(document.GetErrorOffset()));
        return;
    }
    auto publicSettings = CreateDefaultPublicAppConfig();
    const std::string programVersion = GetVersion();
    publicSettings->FromJson(document, document, programVersion, programVersion);
    LinkPublicSettings(std::move(publicSettings));
}

void Configuration::SavePublicSettings() {
    if (!mPublicSettings) {
        return;
    }
    JsonDocument document;
    const std::string text = PrettyJsonText(mPublicSettings->ToJson(document.GetAllocator()));
    WriteFile(text.data(), text.size(), mPublicSettingsPath);
}

void Configuration::ProtectPublicSettings() {
    if (PublicSettingsReadable() || !Platform::HasElevatedPrivileges()) {
        return;
    }
    LinkPublicSettings(CreatePublicAppConfig(GetAppConfig()));
    SavePublicSettings();
}

void Configuration::UnprotectPublicSettings() {
    if (!PublicSettingsReadable() || !Platform::HasElevatedPrivileges()) {
        return;
    }
    LinkPublicSettings(nullptr);
    ::unlink(mPublicSettingsPath.c_str());
}

}  // namespace Corvane::Config
