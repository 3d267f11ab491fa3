#pragma once

#include "qirstream/retrieval/ResourceLimits.h"
#include "support/json/JSONNode.h"

namespace qirstream {

// A version 1 answer is bounded as the version 2 resources are, before anything reads it: names to
// ResourceNameLimit, other texts and ids to ResourceTextLimit (its lights, groups and scenes are
// kept in objects under their ids, which count as ids too), and of its lists at most as many lights,
// entertainment areas, area lamps and scenes as the model keeps of version 2 resources. What goes
// beyond is left out and counted in `limits`.
class V1AnswerLimit {
public:
    // Bounds the answer in place: the whole data store (type 1) or the public configuration (type 0).
    // False when its configuration names the bridge by too long an id.
    static bool Apply(support::JSONNode& document, int configurationType, ResourceLimits& limits);

private:
    static bool ApplyToConfig(support::JSONNode& config, ResourceLimits& limits);
    static void ApplyToLights(support::JSONNode& lights, ResourceLimits& limits);
    static void ApplyToGroups(support::JSONNode& groups, ResourceLimits& limits);
    static void ApplyToLocations(support::JSONNode& group, ResourceLimits& limits);
    static void ApplyToScenes(support::JSONNode& scenes, ResourceLimits& limits);
};

} // namespace qirstream
