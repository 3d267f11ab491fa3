#include "qirstream/retrieval/ResourceNameLimit.h"

#include "support/helpers/StringHelpers.h"

#include <string>

namespace qirstream {

namespace {

void CutName(support::JSONNode* holder)
{
    support::JSONNode* name = holder ? holder->find("name") : nullptr;
    if (!name || name->type() != support::JSONType::String) {
        return;
    }
    const std::string text = name->as_string();
    const std::string_view kept = support::first_utf8_characters(text, ResourceNameLimit::MaxCharacters);
    if (kept.size() < text.size()) {
        name->set_string(kept);
    }
}

} // namespace

void ResourceNameLimit::Apply(support::JSONNode& resource)
{
    if (!resource.is_object()) {
        return;
    }
    CutName(&resource);
    CutName(resource.find("metadata"));
}

} // namespace qirstream
