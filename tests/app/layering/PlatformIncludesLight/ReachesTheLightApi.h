#pragma once

// Never compiled: the include check reads this folder as if it were Source/Platform, the lowest floor.
// Reaching up to the light API must be refused; its own area and the SDK below it stay allowed.
#include "Source/Platform/CoreAccess.h"
#include "Source/Light/IQirAPI.h"
#include "support/log/Log.h"
