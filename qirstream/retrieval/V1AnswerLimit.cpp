#include "qirstream/retrieval/V1AnswerLimit.h"

#include "qirstream/retrieval/ResourceNameLimit.h"
#include "qirstream/retrieval/ResourceShape.h"

#include <cstddef>
#include <functional>
#include <utility>

namespace qirstream {

using support::JSONNode;

namespace {

// Keeps the members of `list` that `keep` keeps, in their order.
void KeepMembers(JSONNode& list, const std::function<bool(JSONNode& member, std::size_t kept)>& keep)
{
    if (!list.is_object()) {
        return;
    }
    JSONNode::Children kept;
    for (JSONNode& member : list.children()) {
        if (keep(member, kept.size())) {
            kept.push_back(std::move(member));
        }
    }
    kept.swap(list.children());
}

// Keeps the first `limit` resources of `type` in `list` whose texts and ids fit their bounds.
void KeepResources(JSONNode& list, const std::string& type, std::size_t limit, ResourceLimits& limits)
{
    KeepMembers(list, [&](JSONNode& resource, std::size_t kept) {
        ResourceNameLimit::Apply(resource);
        return limits.BoundTexts(resource, type) && limits.Admit(type, kept, limit);
    });
}

} // namespace

bool V1AnswerLimit::Apply(JSONNode& document, int configurationType, ResourceLimits& limits)
{
    if (configurationType != 1) {
        return ApplyToConfig(document, limits);
    }
    if (JSONNode* config = document.find("config"); config && !ApplyToConfig(*config, limits)) {
        return false;
    }
    if (JSONNode* lights = document.find("lights")) {
        ApplyToLights(*lights, limits);
    }
    if (JSONNode* groups = document.find("groups")) {
        ApplyToGroups(*groups, limits);
    }
    if (JSONNode* scenes = document.find("scenes")) {
        ApplyToScenes(*scenes, limits);
    }
    return true;
}

bool V1AnswerLimit::ApplyToConfig(JSONNode& config, ResourceLimits& limits)
{
    if (!config.is_object()) {
        return true;
    }
    ResourceNameLimit::Apply(config);
    if (JSONNode* whitelist = config.find("whitelist"); whitelist && whitelist->is_object()) {
        for (JSONNode& entry : *whitelist) {
            ResourceNameLimit::Apply(entry);
        }
    }
    return limits.BoundTexts(config, "config");
}

void V1AnswerLimit::ApplyToLights(JSONNode& lights, ResourceLimits& limits)
{
    KeepResources(lights, "light", ResourceLimits::MaxLights, limits);
}

void V1AnswerLimit::ApplyToGroups(JSONNode& groups, ResourceLimits& limits)
{
    // Only the entertainment areas are read: the rooms and zones beside them are let go.
    KeepMembers(groups, [&](JSONNode& group, std::size_t kept) {
        if (!(group.get("type") == "Entertainment")) {
            return false;
        }
        ResourceNameLimit::Apply(group);
        if (!limits.BoundTexts(group, "group") ||
            !limits.Admit("group", kept, ResourceLimits::MaxEntertainmentConfigurations)) {
            return false;
        }
        ApplyToLocations(group, limits);
        return true;
    });
}

void V1AnswerLimit::ApplyToLocations(JSONNode& group, ResourceLimits& limits)
{
    if (JSONNode* locations = group.find("locations")) {
        KeepMembers(*locations, [&](JSONNode& location, std::size_t kept) {
            return limits.AdmitEntry("group", location.name(), kept, ResourceShape::MaxAreaEntries);
        });
    }
}

void V1AnswerLimit::ApplyToScenes(JSONNode& scenes, ResourceLimits& limits)
{
    KeepResources(scenes, "scene", ResourceLimits::MaxScenes, limits);
}

} // namespace qirstream
