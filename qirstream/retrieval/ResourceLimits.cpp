#include "qirstream/retrieval/ResourceLimits.h"

#include "qirstream/retrieval/ResourceShape.h"
#include "qirstream/retrieval/ResourceTextLimit.h"
#include "support/log/Log.h"

#include <algorithm>

namespace qirstream {

using support::JSONNode;
using namespace support::log;

bool ResourceLimits::Trim(JSONNode& resource, const std::string& type)
{
    const ResourceShape* shape = ResourceShape::Read(type);
    if (!shape || !resource.is_object()) {
        return true;
    }
    JSONNode::Children& members = resource.children();
    const std::size_t before = members.size();
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [shape](const JSONNode& member) {
                                     return !shape->Reads(member.name()) &&
                                            member.write().size() > MaxUnknownMemberBytes;
                                 }),
                  members.end());
    Count(Bound::UnknownMember, type, before - members.size(), MaxUnknownMemberBytes);
    if (resource.write().size() > MaxResourceBytes) {
        Count(Bound::Size, type, 1, MaxResourceBytes);
        return false;
    }
    ResourceShape::Cut cut;
    shape->Trim(resource, cut);
    for (const auto& [limit, count] : cut.listEntries) {
        Count(Bound::ListEntries, type, count, limit);
    }
    return BoundTexts(resource, type);
}

bool ResourceLimits::BoundTexts(JSONNode& resource, const std::string& type)
{
    if (resource.name().size() > ResourceTextLimit::MaxIdBytes) {
        Count(Bound::LongId, type, 1, ResourceTextLimit::MaxIdBytes);
        return false;
    }
    const ResourceTextLimit::Outcome texts = ResourceTextLimit::Apply(resource);
    if (!texts.kept) {
        Count(Bound::LongId, type, 1, ResourceTextLimit::MaxIdBytes);
        return false;
    }
    Count(Bound::LongText, type, texts.textsCut, ResourceTextLimit::MaxTextCharacters);
    Count(Bound::LongIdEntry, type, texts.entriesLeftOut, ResourceTextLimit::MaxIdBytes);
    return true;
}

bool ResourceLimits::Admit(const std::string& type, std::size_t held, std::size_t limit)
{
    if (held < limit) {
        return true;
    }
    Count(Bound::Count, type, 1, limit);
    return false;
}

bool ResourceLimits::AdmitEntry(const std::string& type, std::string_view id, std::size_t held, std::size_t limit)
{
    if (id.size() > ResourceTextLimit::MaxIdBytes) {
        Count(Bound::LongIdEntry, type, 1, ResourceTextLimit::MaxIdBytes);
        return false;
    }
    if (held >= limit) {
        Count(Bound::ListEntries, type, 1, limit);
        return false;
    }
    return true;
}

bool ResourceLimits::AdmitLamps(const std::string& type, std::size_t held, std::size_t lamps, std::size_t limit)
{
    if (lamps <= limit && held <= limit - lamps) {
        return true;
    }
    Count(Bound::Lamps, type, 1, limit);
    return false;
}

void ResourceLimits::Count(Bound bound, const std::string& type, std::size_t count, std::size_t limit)
{
    if (count == 0) {
        return;
    }
    Tallies[{bound, type, limit}].count += count;
}

void ResourceLimits::ReportLeftOut(std::chrono::steady_clock::time_point now)
{
    for (auto& [key, tally] : Tallies) {
        if (tally.count == 0 || (tally.lastLine && now - *tally.lastLine < ReportInterval)) {
            continue;
        }
        const auto& [bound, type, limit] = key;
        WriteLine(bound, type, limit, tally, now);
        tally.count = 0;
        tally.lastLine = now;
    }
}

void ResourceLimits::WriteLine(Bound bound, const std::string& type, std::size_t limit, const Tally& tally,
                               std::chrono::steady_clock::time_point now)
{
    Log& line = Log::instance << Component::Wrapper << Level::Warning << static_cast<long long>(tally.count) << " "
                              << type;
    const auto most = static_cast<long long>(limit);
    switch (bound) {
    case Bound::Count:
        line << " resources left out: the model keeps at most " << most;
        break;
    case Bound::Lamps:
        line << " resources left out: together they keep at most " << most << " lamps";
        break;
    case Bound::Size:
        line << " resources left out: larger than " << most << " bytes";
        break;
    case Bound::UnknownMember:
        line << " members that are not read dropped: larger than " << most << " bytes";
        break;
    case Bound::ListEntries:
        line << " list entries left out: a list keeps at most " << most << " entries";
        break;
    case Bound::LongId:
        line << " resources left out: an id is longer than " << most << " bytes";
        break;
    case Bound::LongIdEntry:
        line << " list entries left out: an id is longer than " << most << " bytes";
        break;
    case Bound::LongText:
        line << " texts cut: a text keeps at most " << most << " characters";
        break;
    }
    // After the first line, a line counts what came since the one before.
    if (tally.lastLine) {
        line << " (in the last "
             << static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(now - *tally.lastLine).count())
             << " s)";
    }
    line << endl;
}

} // namespace qirstream
