#include "Source/Platform/Displays.h"

#include "Source/Platform/Edid.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/TextConversions.h"
#include "Source/Platform/X11Connection.h"

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace Util {
namespace {

template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

template <typename Reply>
ReplyPointer<Reply> Owned(Reply* reply) {
    return ReplyPointer<Reply>(reply, &std::free);
}

using Connection = std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)>;

xcb_screen_t* ScreenOf(xcb_connection_t* connection, int screenNumber) {
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    for (int index = 0; screens.rem > 0; ++index, xcb_screen_next(&screens)) {
        if (index == screenNumber) {
            return screens.data;
        }
    }
    return nullptr;
}

xcb_atom_t EdidAtom(xcb_connection_t* connection) {
    const char name[] = "EDID";
    auto reply =
        Owned(xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, sizeof(name) - 1, name), nullptr));
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

std::vector<uint8_t> OutputEdid(xcb_connection_t* connection, xcb_randr_output_t output, xcb_atom_t edidAtom) {
    if (edidAtom == XCB_ATOM_NONE) {
        return {};
    }
    // 256 bytes in 32-bit units: the base block and one extension.
    auto reply = Owned(xcb_randr_get_output_property_reply(
        connection, xcb_randr_get_output_property(connection, output, edidAtom, XCB_ATOM_ANY, 0, 64, 0, 0), nullptr));
    if (!reply || reply->format != 8) {
        return {};
    }
    const uint8_t* data = xcb_randr_get_output_property_data(reply.get());
    return std::vector<uint8_t>(data, data + xcb_randr_get_output_property_data_length(reply.get()));
}

std::string AtomName(xcb_connection_t* connection, xcb_atom_t atom) {
    auto reply = Owned(xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr));
    if (!reply) {
        return {};
    }
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

Display MakeDisplay(xcb_connection_t* connection, const xcb_randr_monitor_info_t& monitor, xcb_atom_t edidAtom,
                    int32_t index) {
    Display display;
    display.displayId = monitor.name;
    display.width = monitor.width;
    display.height = monitor.height;
    display.localRect = {0, 0, display.width, display.height};
    display.bounds = {monitor.x, monitor.y, monitor.x + display.width, monitor.y + display.height};
    display.index = index;

    Edid edid;
    bool hasEdid = false;
    const xcb_randr_output_t* outputs = xcb_randr_monitor_info_outputs(&monitor);
    if (xcb_randr_monitor_info_outputs_length(&monitor) > 0) {
        hasEdid = Edid::Parse(OutputEdid(connection, outputs[0], edidAtom), edid);
    }
    char text[200] = {};
    std::snprintf(text, sizeof(text), "%u-%u-%u", edid.serial, edid.vendor, edid.product);
    // Without an EDID every display would read "0-0-0": the monitor's RandR name (its output's name
    // for the server's own monitors) tells them apart and stays the same across restarts.
    const std::string monitorName = hasEdid ? std::string() : AtomName(connection, monitor.name);
    display.identifier = ToWide(monitorName.empty() ? text : monitorName);
    if (edid.productName.empty()) {
        std::snprintf(text, sizeof(text), "%dx%d", display.width, display.height);
        display.name = ToWide(text);
    } else {
        display.name = ToWide(edid.productName);
    }
    return display;
}

std::string ReadFirstLine(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// The device's name in the PCI id list ("vendor name device name"), or empty.
std::string PciDeviceName(const std::string& vendorHex, const std::string& deviceHex) {
    for (const char* list : {"/usr/share/misc/pci.ids", "/usr/share/hwdata/pci.ids"}) {
        std::ifstream file(list);
        std::string line;
        std::string vendorName;
        while (std::getline(file, line)) {
            if (line.empty() || line[0] == '#') {
                continue;
            }
            if (line[0] != '\t') {
                if (!vendorName.empty()) {
                    break;  // past the vendor's block
                }
                if (line.compare(0, 4, vendorHex) == 0) {
                    vendorName = line.size() > 6 ? line.substr(6) : line;
                }
            } else if (!vendorName.empty() && line.size() > 7 && line[1] != '\t' &&
                       line.compare(1, 4, deviceHex) == 0) {
                return vendorName + " " + line.substr(7);
            }
        }
    }
    return {};
}

}  // namespace

void GetDisplays(std::vector<Display>& displays, const std::shared_ptr<Core::ICoreAccess>& /*coreAccess*/) {
    displays.clear();
    int screenNumber = 0;
    Connection connection(ConnectToX11(nullptr, &screenNumber), &xcb_disconnect);
    xcb_screen_t* screen =
        xcb_connection_has_error(connection.get()) ? nullptr : ScreenOf(connection.get(), screenNumber);
    ReplyPointer<xcb_randr_get_monitors_reply_t> monitors = Owned<xcb_randr_get_monitors_reply_t>(nullptr);
    if (screen != nullptr) {
        monitors = Owned(xcb_randr_get_monitors_reply(
            connection.get(), xcb_randr_get_monitors(connection.get(), screen->root, 1), nullptr));
    }
    if (!monitors) {
        Log("Unable to retrieve active display list!\n");
        return;
    }
    const xcb_atom_t edidAtom = EdidAtom(connection.get());
    for (xcb_randr_monitor_info_iterator_t monitor = xcb_randr_get_monitors_monitors_iterator(monitors.get());
         monitor.rem > 0; xcb_randr_monitor_info_next(&monitor)) {
        displays.push_back(
            MakeDisplay(connection.get(), *monitor.data, edidAtom, static_cast<int32_t>(displays.size())));
    }
}

int32_t GetPrimaryDisplay(const std::vector<Display>& displays, Display& primary) {
    primary = Display{};
    if (displays.empty()) {
        return -1;
    }
    primary = displays.front();
    return 0;
}

std::string GetGpuName(const Display& /*display*/) {
    std::error_code error;
    std::vector<std::filesystem::path> cards;
    for (const auto& entry : std::filesystem::directory_iterator("/sys/class/drm", error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("card", 0) == 0 && name.find('-') == std::string::npos) {
            cards.push_back(entry.path());
        }
    }
    std::sort(cards.begin(), cards.end());
    for (const std::filesystem::path& card : cards) {
        const std::string vendor = ReadFirstLine(card / "device" / "vendor");
        const std::string device = ReadFirstLine(card / "device" / "device");
        if (vendor.size() != 6 || device.size() != 6) {
            continue;
        }
        const std::string vendorHex = vendor.substr(2);
        const std::string deviceHex = device.substr(2);
        const std::string name = PciDeviceName(vendorHex, deviceHex);
        return name.empty() ? "PCI " + vendorHex + ":" + deviceHex : name;
    }
    return {};
}

}  // namespace Util
