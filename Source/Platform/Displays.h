#pragma once

#include "Source/Platform/Display.h"

#include <memory>
#include <string>
#include <vector>

namespace Core {
class ICoreAccess;
}

namespace Util {

// Fills the list with one display per active RandR monitor of the X server in DISPLAY, in the
// server's order. Without a server or monitor list it logs "Unable to retrieve active display
// list!\n" and leaves the list empty. The locator is not used here.
void GetDisplays(std::vector<Display>& displays, const std::shared_ptr<Core::ICoreAccess>& coreAccess = nullptr);
// 0 and a copy of the first display; -1 and a cleared display for an empty list.
int32_t GetPrimaryDisplay(const std::vector<Display>& displays, Display& primary);
// The model name of the graphics device (from the PCI id list when installed, else the PCI
// vendor and device numbers); empty when the machine shows no graphics device.
std::string GetGpuName(const Display& display);

}  // namespace Util
