#include "qirstream/retrieval/ResourceLimits.h"

#include "support/log/Log.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace qirstream {

using support::JSONNode;
using namespace support::log;

namespace {

// The members of a version 2 resource that the handlers read.
constexpr std::array<std::string_view, 25> ReadMembers = {
    "id",
    "id_v1",
    "type",
    "metadata",
    "product_data",
    "services",
    "children",
    "grouped_services",
    "on",
    "dimming",
    "color",
    "gradient",
    "dynamics",
    "status",
    "max_streams",
    "bridge_id",
    "configuration_type",
    "active_streamer",
    "stream_proxy",
    "locations",
    "channels",
    "name",
    "group",
    "actions",
    "palette",
};

bool IsRead(std::string_view member)
{
    return std::find(ReadMembers.begin(), ReadMembers.end(), member) != ReadMembers.end();
}

} // namespace

bool ResourceLimits::Trim(JSONNode& resource)
{
    if (!resource.is_object()) {
        return true;
    }
    const std::string type = resource.get("type").as_string();
    JSONNode::Children& members = resource.children();
    const std::size_t before = members.size();
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [](const JSONNode& member) {
                                     return !IsRead(member.name()) && member.write().size() > MaxUnknownMemberBytes;
                                 }),
                  members.end());
    if (members.size() < before) {
        MembersDropped[type] += before - members.size();
    }
    if (resource.write().size() <= MaxResourceBytes) {
        return true;
    }
    ++TooLarge[type];
    return false;
}

bool ResourceLimits::Admit(const std::string& type, std::size_t held, std::size_t limit)
{
    if (held < limit) {
        return true;
    }
    auto& [count, bound] = LeftOut[type];
    ++count;
    bound = limit;
    return false;
}

void ResourceLimits::ReportLeftOut()
{
    for (const auto& [type, entry] : LeftOut) {
        Log::instance << Component::Wrapper << Level::Warning << static_cast<long long>(entry.first) << " " << type
                      << " resources left out: the model keeps at most " << static_cast<long long>(entry.second)
                      << endl;
    }
    for (const auto& [type, count] : MembersDropped) {
        Log::instance << Component::Wrapper << Level::Warning << static_cast<long long>(count) << " " << type
                      << " members that are not read dropped: larger than "
                      << static_cast<long long>(MaxUnknownMemberBytes) << " bytes" << endl;
    }
    for (const auto& [type, count] : TooLarge) {
        Log::instance << Component::Wrapper << Level::Warning << static_cast<long long>(count) << " " << type
                      << " resources left out: larger than " << static_cast<long long>(MaxResourceBytes) << " bytes"
                      << endl;
    }
    LeftOut.clear();
    MembersDropped.clear();
    TooLarge.clear();
}

} // namespace qirstream
