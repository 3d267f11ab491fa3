#pragma once

#include <memory>
#include <vector>

namespace qirstream {

// Deep copy of a shared list: every element cloned into its own shared
// pointer (groups and zones through their virtual Clone, so a zone stays a
// zone). An absent holder gives a new empty list; empty elements are skipped.
template <class T>
std::shared_ptr<std::vector<std::shared_ptr<T>>> clone_list(
    const std::shared_ptr<std::vector<std::shared_ptr<T>>>& list)
{
    auto copy = std::make_shared<std::vector<std::shared_ptr<T>>>();
    if (!list) {
        return copy;
    }
    copy->reserve(list->size());
    for (const auto& element : *list) {
        if (element) {
            copy->push_back(std::shared_ptr<T>(element->Clone()));
        }
    }
    return copy;
}

} // namespace qirstream
