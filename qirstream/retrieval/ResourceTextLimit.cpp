#include "qirstream/retrieval/ResourceTextLimit.h"

#include "support/helpers/StringHelpers.h"

#include <string>
#include <string_view>
#include <utility>

namespace qirstream {

using support::JSONNode;

namespace {

bool IsId(std::string_view member)
{
    // The last three are how a version 1 answer names a bridge, an area's owner and its proxy.
    return member == "id" || member == "rid" || member == "id_v1" || member == "bridge_id" || member == "bridgeid" ||
           member == "owner" || member == "proxynode";
}

// Cuts a text that is not an id; names are bounded before.
void CutText(JSONNode& text, ResourceTextLimit::Outcome& outcome)
{
    if (text.name() == "name") {
        return;
    }
    const std::string value = text.as_string();
    const std::string_view kept = support::first_utf8_characters(value, ResourceTextLimit::MaxTextCharacters);
    if (kept.size() < value.size()) {
        text.set_string(kept);
        ++outcome.textsCut;
    }
}

// False when the node holds an id over its bound outside a list inside it: the node is to be left
// out whole.
bool Bound(JSONNode& node, ResourceTextLimit::Outcome& outcome)
{
    if (node.type() == support::JSONType::String) {
        if (IsId(node.name())) {
            return node.as_string().size() <= ResourceTextLimit::MaxIdBytes;
        }
        CutText(node, outcome);
        return true;
    }
    if (node.is_object()) {
        for (JSONNode& member : node.children()) {
            if (!Bound(member, outcome)) {
                return false;
            }
        }
    } else if (node.is_array()) {
        JSONNode::Children kept;
        kept.reserve(node.children().size());
        for (JSONNode& entry : node.children()) {
            if (Bound(entry, outcome)) {
                kept.push_back(std::move(entry));
            } else {
                ++outcome.entriesLeftOut;
            }
        }
        kept.swap(node.children());
    }
    return true;
}

} // namespace

ResourceTextLimit::Outcome ResourceTextLimit::Apply(JSONNode& resource)
{
    Outcome outcome;
    outcome.kept = Bound(resource, outcome);
    return outcome;
}

} // namespace qirstream
