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
    JSONNode::Children& members = resource.children();
    members.erase(std::remove_if(members.begin(), members.end(),
                                 [](const JSONNode& member) {
                                     return !IsRead(member.name()) && member.write().size() > MaxUnknownMemberBytes;
                                 }),
                  members.end());
    const std::size_t size = resource.write().size();
    if (size <= MaxResourceBytes) {
        return true;
    }
    Log::instance << Component::Wrapper << Level::Warning << "A " << resource.get("type").as_string() << " resource of "
                  << static_cast<long long>(size) << " bytes left out: the model keeps at most "
                  << static_cast<long long>(MaxResourceBytes) << endl;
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
    LeftOut.clear();
}

} // namespace qirstream
