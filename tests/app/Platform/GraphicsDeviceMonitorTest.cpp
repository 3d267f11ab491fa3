#include "Source/Platform/GraphicsDeviceMonitor.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

TEST(GraphicsDeviceMonitor, OnlyGraphicsDeviceEventsNameTheirDevice) {
    struct Case {
        const char* name;
        std::string message;
        std::string expected;
    };
    const Case cases[] = {
        {"a GPU added", "add@/devices/pci0000:00/0000:01:00.0/drm/card1\0ACTION=add\0DEVPATH=/devices/pci0000:00/0000:01:00.0/drm/card1\0SUBSYSTEM=drm\0"s,
         "/devices/pci0000:00/0000:01:00.0/drm/card1"},
        {"fields in another order, no trailing terminator", "change@/x\0SUBSYSTEM=drm\0ACTION=change\0DEVPATH=/x"s, "/x"},
        {"another subsystem", "add@/devices/usb1\0ACTION=add\0DEVPATH=/devices/usb1\0SUBSYSTEM=usb\0"s, ""},
        {"a subsystem that only starts like drm", "add@/y\0DEVPATH=/y\0SUBSYSTEM=drm_dp_aux_dev\0"s, ""},
        {"no device path", "change@\0SUBSYSTEM=drm\0"s, ""},
        {"empty", ""s, ""},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(Util::GraphicsDeviceMonitor::GraphicsDevicePath(test.message.data(), test.message.size()), test.expected)
            << test.name;
    }
}

}  // namespace
