#pragma once

#include "Source/Platform/PlatformProcessExplorer.h"

namespace Util {

// The process explorer that the service locator hands out.
class ProcessExplorer : public PlatformProcessExplorer {};

}  // namespace Util
