#pragma once

#include <string>
#include <vector>

namespace Backend {

// PEM texts of the roots that the online services pin.
std::vector<std::string> AnalyticsRoots();
std::vector<std::string> BetaAccessRoots();
std::vector<std::string> TestServiceRoots();

}  // namespace Backend
