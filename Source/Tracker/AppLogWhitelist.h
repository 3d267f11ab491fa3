#pragma once

#include "Source/Platform/Process.h"
#include "Source/Tracker/TextPattern.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane {

// The well-known applications that usage statistics may name (a film service in a browser, a
// music player, a game) and the processes that are never named (the program itself, system
// services). Loaded once from the resources ":/filterlist.txt" and ":/appwhitelist.json".
class AppLogWhitelist {
public:
    struct Entry {
        TextPattern processMatcher;
        TextPattern windowMatcher;
        std::string logEnvironment = "UNKNOWN";
        std::string logName = "UNKNOWN";
        std::string processPattern;
        std::string type;
        bool drm = false;
        int32_t hitCount = 0;

        // Both patterns are searched anywhere in their text.
        bool Matches(const std::string& processName, const std::string& title) const;
    };

    // The program-wide instance, built from the resources on first use (thread-safe).
    static AppLogWhitelist& Instance();

    // From the two documents' bytes: one filter expression per line, and the JSON whitelist.
    AppLogWhitelist(const std::string& filterList, const std::string& whitelistJson);

    // Whether the application must not be named; processName receives the text that entries are
    // matched against (the path's last component). An empty path is filtered.
    bool IsFiltered(const Util::Process& process, std::string& processName) const;

    // The first entry matching the application's process name and window title; the entry of no
    // known application when it is filtered or nothing matches.
    Entry FirstMatch(const Util::Process& process) const;
    // Index of the first entry matching the texts; -1 when none does.
    int FindFirst(const std::string& processName, const std::string& title) const;
    // One session sample of the entry at the index (GUI thread).
    void AddHit(int index);

    // The entry seen most often in the session (earlier entries win ties), or no known application
    // unless one was seen more often than nothing was recognised; then every count returns to 0.
    Entry SessionChoice(int32_t unmatchedSamples);

    const std::vector<Entry>& GetEntries() const { return mEntries; }
    const std::vector<TextPattern>& GetFilters() const { return mFilters; }

private:
    void LoadFilters(const std::string& text);
    void LoadEntries(const std::string& json);

    std::vector<TextPattern> mFilters;
    std::vector<Entry> mEntries;
};

}  // namespace Corvane
