#include "Source/Platform/AppBundles.h"

#include "Source/Platform/Files.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/TextConversions.h"

#include "support/helpers/StringHelpers.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Util {
namespace {

constexpr const char* desktopEntryGroup = "[Desktop Entry]";
constexpr const char* desktopEntrySuffix = ".desktop";
constexpr const char* executableIconName = "application-x-executable";

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

std::string WithLeadingSlash(std::string path) {
    if (path.empty() || path.front() != '/') {
        path.insert(path.begin(), '/');
    }
    return path;
}

std::string UnescapeValue(const std::string& raw) {
    std::string value;
    for (std::size_t index = 0; index < raw.size(); ++index) {
        if (raw[index] != '\\' || index + 1 == raw.size()) {
            value.push_back(raw[index]);
            continue;
        }
        const char next = raw[++index];
        switch (next) {
        case 's':
            value.push_back(' ');
            break;
        case 'n':
            value.push_back('\n');
            break;
        case 't':
            value.push_back('\t');
            break;
        case 'r':
            value.push_back('\r');
            break;
        case '\\':
            value.push_back('\\');
            break;
        default:
            // Not a string escape: left for the key's own rules (the Exec quoting).
            value.push_back('\\');
            value.push_back(next);
        }
    }
    return value;
}

// The program of an Exec value: its first argument, with the quoting undone.
std::string ExecProgram(const std::string& exec) {
    const std::size_t start = exec.find_first_not_of(' ');
    if (start == std::string::npos) {
        return {};
    }
    if (exec[start] != '"') {
        return exec.substr(start, exec.find(' ', start) - start);
    }
    std::string program;
    for (std::size_t index = start + 1; index < exec.size() && exec[index] != '"'; ++index) {
        if (exec[index] == '\\' && index + 1 < exec.size()) {
            ++index;
        }
        program.push_back(exec[index]);
    }
    return program;
}

std::vector<std::string> DataFolders() {
    std::vector<std::string> dataFolders;
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    dataFolders.push_back(dataHome != nullptr && dataHome[0] == '/' ? dataHome : GetHomeFolder() + "/.local/share");
    const char* dataDirs = std::getenv("XDG_DATA_DIRS");
    for (const std::string& folder :
         support::split(dataDirs != nullptr && dataDirs[0] != '\0' ? dataDirs : "/usr/local/share:/usr/share", ':')) {
        if (!folder.empty()) {
            dataFolders.push_back(folder);
        }
    }
    return dataFolders;
}

// The folders of one context ("apps", "mimetypes") of an icon theme, largest icons first.
std::vector<std::string> ThemeFolders(const std::string& theme, const std::string& context) {
    std::vector<std::string> folders;
    for (const std::string& folder : DataFolders()) {
        for (const char* size : {"scalable", "512x512", "256x256", "128x128", "96x96", "64x64", "48x48", "32x32"}) {
            folders.push_back(folder + "/icons/" + theme + "/" + size + "/" + context + "/");
        }
    }
    return folders;
}

std::string FindIn(const std::vector<std::string>& folders, const std::string& icon) {
    for (const std::string& folder : folders) {
        for (const char* extension : {".svg", ".png", ".xpm"}) {
            const std::string candidate = folder + icon + extension;
            if (std::filesystem::exists(candidate)) {
                return candidate;
            }
        }
    }
    return {};
}

std::string FindIcon(const std::string& icon) {
    if (icon.front() == '/') {
        return std::filesystem::exists(icon) ? icon : std::string();
    }
    std::vector<std::string> folders = ThemeFolders("hicolor", "apps");
    for (const std::string& folder : DataFolders()) {
        folders.push_back(folder + "/pixmaps/");
    }
    return FindIn(folders, icon);
}

}  // namespace

std::wstring GetAppBundlePath(const std::wstring& path) {
    return ToWide(RemoveFileUrlPrefix(ToUtf8(path)));
}

std::optional<AppInfo> GetAppInfoDictionary(const std::string& path) {
    if (path.empty()) {
        return std::nullopt;
    }
    const std::string file = WithLeadingSlash(RemoveFileUrlPrefix(path));
    if (!EndsWith(file, desktopEntrySuffix)) {
        return std::nullopt;
    }
    std::ifstream entry(file);
    if (!entry) {
        return std::nullopt;
    }
    AppInfo info;
    bool inGroup = false;
    bool sawGroup = false;
    std::string line;
    while (std::getline(entry, line)) {
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            inGroup = line == desktopEntryGroup;
            sawGroup = sawGroup || inGroup;
            continue;
        }
        const std::size_t equals = line.find('=');
        if (!inGroup || equals == std::string::npos) {
            continue;
        }
        const std::string key = support::trim(line.substr(0, equals), " ");
        info.emplace(key, UnescapeValue(support::trim(line.substr(equals + 1), " ")));
    }
    if (!sawGroup) {
        return std::nullopt;
    }
    return info;
}

std::wstring GetAppDisplayName(const std::wstring& path) {
    const std::string file = RemoveFileUrlPrefix(ToUtf8(path));
    const std::optional<AppInfo> info = GetAppInfoDictionary(file);
    if (info && info->count("Name") != 0) {
        return ToWide(info->at("Name"));
    }
    return ToWide(std::filesystem::path(file).filename().string());
}

std::string GetAppIconPath(const std::wstring& path) {
    if (path.empty()) {
        return {};
    }
    const std::optional<AppInfo> info = GetAppInfoDictionary(ToUtf8(path));
    if (!info || info->count("Icon") == 0 || info->at("Icon").empty()) {
        return GetDefaultAppIconPath();
    }
    const std::string found = FindIcon(info->at("Icon"));
    return found.empty() ? GetDefaultAppIconPath() : found;
}

bool IsSteamLink(const std::string& path) {
    std::string program;
    const std::optional<AppInfo> info = GetAppInfoDictionary(path);
    if (info) {
        if (info->count("Exec") == 0) {
            return false;
        }
        program = ExecProgram(info->at("Exec"));
    } else if (!path.empty()) {
        program = RemoveFileUrlPrefix(path);
    }
    const std::string name = std::filesystem::path(program).filename().string();
    const std::size_t script = name.find(".sh");
    return script != std::string::npos && script + 3 == name.size();
}

std::string GetDefaultAppIconPath() {
    // The desktop's own themes draw it; the generic theme has none, but Adwaita (GNOME's, which most
    // Debian desktops bring) does, in sized folders only.
    for (const char* theme : {"hicolor", "Adwaita"}) {
        std::string found = FindIn(ThemeFolders(theme, "mimetypes"), executableIconName);
        if (!found.empty()) {
            return found;
        }
    }
    return {};
}

}  // namespace Util
