#pragma once

#include <string>
#include <vector>

namespace corvane::test::walk {

// Whether the two texts of config.json are equal outside the named settings ("Section/Key"), each
// of which must have changed; the settings `touched` may change or not. `changed` says what differs.
bool SameOutside(const std::string& before, const std::string& after, const std::vector<std::string>& settings,
                 const std::vector<std::string>& touched, std::string& changed);

}  // namespace corvane::test::walk
