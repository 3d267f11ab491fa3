#pragma once

#include "Source/Platform/Process.h"

#include <string>

namespace Corvane {

class AppLogWhitelist;

// Whether an application is left out of game proposals and of the running-application list: the
// program itself and system services (the filter list, searched in the whole path), and known
// applications that are not games run natively or in a game runtime (browsers, players). `type`
// receives the whitelist type of the entry that applied, empty when none did.
bool IsIgnoredApplication(const AppLogWhitelist& whitelist, const Util::Process& process, std::string& type);

}  // namespace Corvane
