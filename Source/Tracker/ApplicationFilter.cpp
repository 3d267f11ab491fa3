#include "Source/Tracker/ApplicationFilter.h"

#include "Source/Platform/TextConversions.h"
#include "Source/Tracker/AppLogWhitelist.h"

#include <array>

namespace Corvane {
namespace {

bool KeptEnvironment(const std::string& environment) {
    return environment == "Native" || environment == "Windows Web App" || environment == "Java" ||
           environment == "Source Engine";
}

// Entries whose process is a host of games (a runtime or a game engine): a process that matches
// only by process is kept, since the window names the hosted game.
bool IsGameHostPattern(const std::string& pattern) {
    static const std::array<std::string, 4> hosts = {"javaw\\.exe", "hl2\\.exe", "^java$|javaw\\.exe",
                                                     "^hl2_linux$|hl2\\.exe"};
    for (const std::string& host : hosts) {
        if (pattern == host) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool IsIgnoredApplication(const AppLogWhitelist& whitelist, const Util::Process& process, std::string& type) {
    type.clear();
    const std::string path = Util::ToUtf8(process.path);
    for (const TextPattern& filter : whitelist.GetFilters()) {
        if (filter.IsFoundIn(path)) {
            return true;
        }
    }
    const std::string window = Util::ToUtf8(process.title.empty() ? process.name : process.title);
    // Patterns anchored to the program's name are tried on the path's last component as well.
    const std::size_t slash = path.find_last_of('/');
    const std::string program = slash == std::string::npos ? path : path.substr(slash + 1);
    auto processMatches = [&](const AppLogWhitelist::Entry& entry) {
        return entry.processMatcher.IsFoundIn(path) || entry.processMatcher.IsFoundIn(program);
    };
    const auto& entries = whitelist.GetEntries();
    for (const auto& entry : entries) {
        if (processMatches(entry) && entry.windowMatcher.IsFoundIn(window)) {
            type = entry.type;
            return !KeptEnvironment(entry.logEnvironment);
        }
    }
    for (const auto& entry : entries) {
        if (processMatches(entry)) {
            type = entry.type;
            if (entry.processPattern == "ApplicationFrameHost\\.exe") {
                return window.find("Microsoft Edge") != std::string::npos;
            }
            return !IsGameHostPattern(entry.processPattern);
        }
    }
    return false;
}

}  // namespace Corvane
