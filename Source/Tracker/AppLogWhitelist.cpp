#include "Source/Tracker/AppLogWhitelist.h"

#include "Source/Platform/Log.h"
#include "Source/Platform/TextConversions.h"

#include <QFile>

#include <rapidjson/document.h>

namespace Corvane {
namespace {

std::string ReadResource(const char* name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray bytes = file.readAll();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

std::string StringMember(const rapidjson::Value& object, const char* name) {
    const auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString()) {
        return {};
    }
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

}  // namespace

bool AppLogWhitelist::Entry::Matches(const std::string& processName, const std::string& title) const {
    return processMatcher.IsFoundIn(processName) && windowMatcher.IsFoundIn(title);
}

AppLogWhitelist& AppLogWhitelist::Instance() {
    static AppLogWhitelist instance(ReadResource(":/filterlist.txt"), ReadResource(":/appwhitelist.json"));
    return instance;
}

AppLogWhitelist::AppLogWhitelist(const std::string& filterList, const std::string& whitelistJson) {
    LoadFilters(filterList);
    LoadEntries(whitelistJson);
}

void AppLogWhitelist::LoadFilters(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (auto filter = TextPattern::Compile(line, TextPattern::Grammar::PosixExtended)) {
            mFilters.push_back(std::move(*filter));
        } else {
            Util::Log("[AppLogWhitelist] Filter line does not compile: %s\n", line.c_str());
        }
        start = end + 1;
    }
}

void AppLogWhitelist::LoadEntries(const std::string& json) {
    std::size_t offset = 0;
    if (json.compare(0, 3, "\xEF\xBB\xBF") == 0) {
        offset = 3;
    }
    rapidjson::Document document;
    document.Parse(json.data() + offset, json.size() - offset);
    if (document.HasParseError() || !document.IsObject()) {
        return;
    }
    const auto list = document.FindMember("applogwhitelist");
    if (list == document.MemberEnd() || !list->value.IsArray()) {
        return;
    }
    for (const auto& element : list->value.GetArray()) {
        if (!element.IsObject()) {
            continue;
        }
        const std::string processText = StringMember(element, "process_matcher");
        const std::string windowText = StringMember(element, "window_matcher");
        auto processMatcher = TextPattern::Compile(processText, TextPattern::Grammar::ECMAScript);
        auto windowMatcher = TextPattern::Compile(windowText, TextPattern::Grammar::ECMAScript);
        if (!processMatcher || !windowMatcher) {
            Util::Log("%s\n", processText.c_str());
            Util::Log("%s\n", windowText.c_str());
            continue;
        }
        Entry entry;
        entry.processMatcher = std::move(*processMatcher);
        entry.windowMatcher = std::move(*windowMatcher);
        entry.logEnvironment = StringMember(element, "log_app_environment");
        entry.logName = StringMember(element, "log_app_name");
        entry.processPattern = processText;
        entry.type = StringMember(element, "type");
        const auto drm = element.FindMember("drm");
        entry.drm = drm != element.MemberEnd() && drm->value.IsTrue();
        mEntries.push_back(std::move(entry));
    }
}

bool AppLogWhitelist::IsFiltered(const Util::Process& process, std::string& processName) const {
    std::wstring path = process.path;
    while (!path.empty() && path.back() == L'/') {
        path.pop_back();
    }
    if (path.empty()) {
        processName.clear();
        return true;
    }
    const std::size_t slash = path.find_last_of(L'/');
    processName = Util::ToUtf8(slash == std::wstring::npos ? path : path.substr(slash + 1));
    for (const TextPattern& filter : mFilters) {
        if (filter.IsFoundIn(processName)) {
            return true;
        }
    }
    return false;
}

int AppLogWhitelist::FindFirst(const std::string& processName, const std::string& title) const {
    for (std::size_t index = 0; index < mEntries.size(); ++index) {
        if (mEntries[index].Matches(processName, title)) {
            return static_cast<int>(index);
        }
    }
    return -1;
}

AppLogWhitelist::Entry AppLogWhitelist::FirstMatch(const Util::Process& process) const {
    std::string processName;
    if (IsFiltered(process, processName)) {
        return Entry{};
    }
    const int index = FindFirst(processName, Util::ToUtf8(process.title));
    return index < 0 ? Entry{} : mEntries[static_cast<std::size_t>(index)];
}

void AppLogWhitelist::AddHit(int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < mEntries.size()) {
        ++mEntries[static_cast<std::size_t>(index)].hitCount;
    }
}

AppLogWhitelist::Entry AppLogWhitelist::SessionChoice(int32_t unmatchedSamples) {
    Entry choice;
    choice.hitCount = unmatchedSamples;
    for (const Entry& entry : mEntries) {
        if (entry.hitCount > choice.hitCount) {
            choice = entry;
        }
    }
    for (Entry& entry : mEntries) {
        entry.hitCount = 0;
    }
    return choice;
}

}  // namespace Corvane
