#include "qirstream/retrieval/ResourceLimits.h"

#include "qirstream/retrieval/ResourceShape.h"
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
    Count(Bound::ListEntries, type, cut.listEntries, ResourceShape::MaxListEntries);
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

void ResourceLimits::Count(Bound bound, const std::string& type, std::size_t count, std::size_t limit)
{
    if (count == 0) {
        return;
    }
    Tally& tally = Tallies[{bound, type}];
    tally.count += count;
    tally.limit = limit;
}

void ResourceLimits::ReportLeftOut(std::chrono::steady_clock::time_point now)
{
    for (auto& [key, tally] : Tallies) {
        if (tally.count == 0 || (tally.lastLine && now - *tally.lastLine < ReportInterval)) {
            continue;
        }
        WriteLine(key.first, key.second, tally, now);
        tally.count = 0;
        tally.lastLine = now;
    }
}

void ResourceLimits::WriteLine(Bound bound, const std::string& type, const Tally& tally,
                               std::chrono::steady_clock::time_point now)
{
    Log& line = Log::instance << Component::Wrapper << Level::Warning << static_cast<long long>(tally.count) << " "
                              << type;
    const auto limit = static_cast<long long>(tally.limit);
    switch (bound) {
    case Bound::Count:
        line << " resources left out: the model keeps at most " << limit;
        break;
    case Bound::Size:
        line << " resources left out: larger than " << limit << " bytes";
        break;
    case Bound::UnknownMember:
        line << " members that are not read dropped: larger than " << limit << " bytes";
        break;
    case Bound::ListEntries:
        line << " list entries left out: a list keeps at most " << limit << " entries";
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
