#include "Source/Platform/Autostart.h"

#include "Source/Platform/Files.h"
#include "Source/Platform/Folders.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Util {
namespace {

constexpr const char* entryFileName = "corvane.desktop";
constexpr const char* startHiddenArgument = "-silent";

std::string ConfigFolder() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    if (configHome != nullptr && configHome[0] == '/') {
        return configHome;
    }
    return GetHomeFolder() + "/.config";
}

// One argument of an Exec key: quoted, with the characters that are special inside quotes
// escaped, field codes disabled ("%" doubled).
std::string QuoteExecArgument(const std::string& argument) {
    std::string quoted = "\"";
    for (const char character : argument) {
        if (character == '"' || character == '`' || character == '$' || character == '\\') {
            quoted.push_back('\\');
        } else if (character == '%') {
            quoted.push_back('%');
        }
        quoted.push_back(character);
    }
    quoted.push_back('"');
    return quoted;
}

// The escapes of a string value in a desktop entry, applied after the Exec quoting.
std::string EscapeStringValue(const std::string& value) {
    std::string escaped;
    for (const char character : value) {
        switch (character) {
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\t':
            escaped += "\\t";
            break;
        case '\r':
            escaped += "\\r";
            break;
        default:
            escaped.push_back(character);
        }
    }
    return escaped;
}

bool IsUtf8(const std::string& text) {
    std::size_t index = 0;
    while (index < text.size()) {
        const unsigned char lead = static_cast<unsigned char>(text[index]);
        const std::size_t length = lead < 0x80           ? 1
                                   : (lead >> 5) == 0x6  ? 2
                                   : (lead >> 4) == 0xE  ? 3
                                   : (lead >> 3) == 0x1E ? 4
                                                         : 0;
        if (length == 0 || index + length > text.size()) {
            return false;
        }
        for (std::size_t next = 1; next < length; ++next) {
            if ((static_cast<unsigned char>(text[index + next]) & 0xC0) != 0x80) {
                return false;
            }
        }
        index += length;
    }
    return true;
}

}  // namespace

std::string GetAutostartEntryPath() {
    return ConfigFolder() + "/autostart/" + entryFileName;
}

std::string MakeAutostartEntry(const std::string& executablePath) {
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Corvane\n"
           "Exec=" +
           EscapeStringValue(QuoteExecArgument(executablePath) + " " + startHiddenArgument) +
           "\n"
           "Terminal=false\n"
           "X-GNOME-Autostart-enabled=true\n";
}

bool RegisterForStartup(const std::wstring& /*appName*/, std::string& error, bool enable) {
    const std::string path = GetAutostartEntryPath();
    if (!enable) {
        if (std::remove(path.c_str()) != 0) {
            error = std::string("Unable to unregister app for startup: ") + std::strerror(errno);
            return false;
        }
        return true;
    }

    const std::string folder = std::filesystem::path(path).parent_path().string();
    if (access(folder.c_str(), R_OK) != 0) {
        CreateFolder(folder);
    }
    char executable[4096] = {};
    const ssize_t length = readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    if (length <= 0) {
        error = std::string("Unable to retrieve current process path: ") + std::strerror(errno);
        return false;
    }
    const std::string executablePath(executable, static_cast<std::size_t>(length));
    if (!IsUtf8(executablePath)) {
        error = "Unable to register a program path that is not UTF-8 text for startup";
        return false;
    }

    // Written beside the entry and renamed into place, so a half-written entry never starts.
    const std::string temporary = path + ".new";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        if (!file) {
            error = "Unable to open " + path;
            return false;
        }
        file << MakeAutostartEntry(executablePath);
        if (!file.flush()) {
            std::remove(temporary.c_str());
            error = "Unable to open " + path;
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::remove(temporary.c_str());
        error = "Unable to open " + path;
        return false;
    }
    return true;
}

bool IsRegisteredForStartup(const std::wstring& /*appName*/) {
    return access(GetAutostartEntryPath().c_str(), R_OK) == 0;
}

}  // namespace Util
