#pragma once

#include "Source/Platform/PlatformChromaAPI.h"

namespace Razer {

class ChromaAPI : public PlatformChromaAPI {};

}  // namespace Razer
