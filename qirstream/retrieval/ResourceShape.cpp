#include "qirstream/retrieval/ResourceShape.h"

#include <map>
#include <stdexcept>
#include <string>

namespace qirstream {

using support::JSONNode;

namespace {

// A list of at most `entries` entries.
std::string Entries(std::size_t entries)
{
    return "[" + std::to_string(entries) + "]";
}

// Every type: the handlers find a resource by "id", bucket it by "type", and take the version 1
// id where there is one.
const std::map<std::string_view, ResourceShape>& ReadShapes()
{
    static const std::map<std::string_view, ResourceShape> shapes = [] {
        const std::string services = Entries(ResourceShape::MaxServices) + "{rid rtype}";
        const std::string gradient =
            "gradient{points_capable points" + Entries(ResourceShape::MaxGradientPoints) + "{color{xy{x y}}}}";
        const std::string area = Entries(ResourceShape::MaxAreaEntries);
        return std::map<std::string_view, ResourceShape>{
            {"device", ResourceShape("id type id_v1 metadata{name} product_data{model_id} services" + services)},
            {"zigbee_connectivity", ResourceShape("id type id_v1 status")},
            {"entertainment", ResourceShape("id type id_v1 max_streams")},
            {"bridge", ResourceShape("id type id_v1 bridge_id")},
            {"light", ResourceShape("id type id_v1 metadata{name archetype} on{on} dimming{brightness} "
                                    "color{xy{x y}} " +
                                    gradient + " dynamics{status status_values[]}")},
            {"zone", ResourceShape("id type id_v1 metadata{name archetype} children" +
                                   Entries(ResourceShape::MaxZoneLamps) + "{rid rtype} services" + services +
                                   " grouped_services" + services)},
            {"entertainment_configuration",
             ResourceShape("id type id_v1 metadata{name} name configuration_type status active_streamer{rid} "
                           "stream_proxy{mode node{rid}} locations{service_locations" +
                           area + "{service{rid} positions[1]{x y z} position{x y z}}} channels" + area +
                           "{channel_id position{x y z} members" + area + "{service{rid}}}")},
            // Of the palette's lists only whether each has an entry is read.
            {"scene", ResourceShape("id type id_v1 metadata{name image{rid}} group{rid rtype} "
                                    "actions[]{target{rid rtype} action{on{on} dimming{brightness} color{xy{x y}} "
                                    "color_temperature{mirek} " +
                                    gradient + "}} palette{color[1] color_temperature[1] brightness[1]}")},
        };
    }();
    return shapes;
}

// Once a scene is in the model, its store answers only which zone it belongs to; a zone's store
// is not read at all.
const std::map<std::string_view, ResourceShape>& StoredShapes()
{
    static const std::map<std::string_view, ResourceShape> shapes = {
        {"scene", ResourceShape("id type id_v1 group{rid rtype}")},
        {"zone", ResourceShape("id type id_v1")},
    };
    return shapes;
}

bool IsNameCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Empties a container and lets its storage go.
void Empty(JSONNode& node)
{
    if (node.is_container()) {
        JSONNode::Children().swap(node.children());
    }
}

} // namespace

const ResourceShape* ResourceShape::Read(std::string_view type)
{
    const auto& shapes = ReadShapes();
    const auto found = shapes.find(type);
    return found == shapes.end() ? nullptr : &found->second;
}

const ResourceShape* ResourceShape::Stored(std::string_view type)
{
    const auto& shapes = StoredShapes();
    const auto found = shapes.find(type);
    return found == shapes.end() ? Read(type) : &found->second;
}

ResourceShape::ResourceShape(std::string_view text)
{
    std::size_t at = 0;
    ParseMembers(text, at);
    if (at != text.size()) {
        throw std::invalid_argument("unbalanced resource shape: " + std::string(text));
    }
}

void ResourceShape::ParseMembers(std::string_view text, std::size_t& at)
{
    while (at < text.size() && text[at] != '}') {
        if (text[at] == ' ') {
            ++at;
            continue;
        }
        Member member;
        while (at < text.size() && IsNameCharacter(text[at])) {
            member.name += text[at++];
        }
        if (at < text.size() && text[at] == '[') {
            member.maxEntries = ParseEntries(text, ++at);
        }
        if (at < text.size() && text[at] == '{') {
            member.shape.ParseMembers(text, ++at);
            if (at >= text.size()) {
                throw std::invalid_argument("unbalanced resource shape: " + std::string(text));
            }
            ++at;
        }
        if (member.name.empty()) {
            throw std::invalid_argument("member without a name in resource shape: " + std::string(text));
        }
        Members.push_back(std::move(member));
    }
}

std::size_t ResourceShape::ParseEntries(std::string_view text, std::size_t& at)
{
    std::size_t entries = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        entries = entries * 10 + static_cast<std::size_t>(text[at] - '0');
    }
    if (at >= text.size() || text[at] != ']') {
        throw std::invalid_argument("unbalanced resource shape: " + std::string(text));
    }
    ++at;
    return entries == 0 ? MaxListEntries : entries;
}

bool ResourceShape::Reads(std::string_view member) const
{
    return Find(member) != nullptr;
}

const ResourceShape::Member* ResourceShape::Find(std::string_view name) const
{
    for (const Member& member : Members) {
        if (member.name == name) {
            return &member;
        }
    }
    return nullptr;
}

void ResourceShape::Trim(JSONNode& node, Cut& cut) const
{
    if (!node.is_container()) {
        return;
    }
    // Lookups by name find the first member of that name: later ones are never read.
    std::vector<bool> seen(Members.size(), false);
    JSONNode::Children& children = node.children();
    std::size_t kept = 0;
    for (JSONNode& child : children) {
        const Member* member = Find(child.name());
        if (!member || seen[static_cast<std::size_t>(member - Members.data())]) {
            continue;
        }
        seen[static_cast<std::size_t>(member - Members.data())] = true;
        if (member->maxEntries > 0) {
            member->shape.TrimList(child, member->maxEntries, cut);
        } else if (member->shape.Members.empty()) {
            Empty(child);
        } else {
            member->shape.Trim(child, cut);
        }
        if (&children[kept] != &child) {
            children[kept] = std::move(child);
        }
        ++kept;
    }
    children.erase(children.begin() + static_cast<std::ptrdiff_t>(kept), children.end());
    children.shrink_to_fit();
}

void ResourceShape::TrimList(JSONNode& list, std::size_t maxEntries, Cut& cut) const
{
    if (!list.is_container()) {
        return;
    }
    JSONNode::Children& entries = list.children();
    if (entries.size() > maxEntries) {
        // Past the first entry of a list of which only the first is read, nothing is lost.
        if (maxEntries > 1) {
            cut.listEntries[maxEntries] += entries.size() - maxEntries;
        }
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(maxEntries), entries.end());
        entries.shrink_to_fit();
    }
    for (JSONNode& entry : entries) {
        if (Members.empty()) {
            Empty(entry);
        } else {
            Trim(entry, cut);
        }
    }
}

JSONNode ResourceShape::Copy(const JSONNode& node) const
{
    JSONNode copy = node;
    Cut cut;
    Trim(copy, cut);
    return copy;
}

} // namespace qirstream
