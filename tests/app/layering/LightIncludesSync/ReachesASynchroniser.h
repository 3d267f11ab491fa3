#pragma once

// Never compiled: the include check reads this folder as if it were Source/Light, the light API's
// room. The monitors' room below it and its own headers stay allowed; the synchronisers' room above
// it, inside the same area folder, must be refused.
#include "Source/Light/IQirAPI.h"
#include "Source/Light/Monitors/NetworkMonitor.h"
#include "Source/Light/Sync/ColorConversion.h"
