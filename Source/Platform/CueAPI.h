#pragma once

#include "Source/Platform/IDeviceAPI.h"

namespace Corsair {

// Corsair peripherals through the vendor's lighting service.
class CueAPI : public DeviceLighting::IDeviceAPI {};

}  // namespace Corsair
