#include "Source/Platform/Displays.h"
#include "Source/Platform/Edid.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"
#include "common/app/AppLogSession.h"
#include "common/files/ScratchFolder.h"
#include "tests/common/display/XvfbDisplay.h"

#include <gtest/gtest.h>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <cstdlib>

namespace {

using corvane::test::ScratchFolder;
using corvane::test::XvfbDisplay;

// Points DISPLAY at a server for one test and restores it afterwards.
class DisplayVariable {
public:
    explicit DisplayVariable(const std::string& value) {
        const char* previous = std::getenv("DISPLAY");
        hadValue = previous != nullptr;
        oldValue = hadValue ? previous : "";
        setenv("DISPLAY", value.c_str(), 1);
    }
    ~DisplayVariable() { hadValue ? setenv("DISPLAY", oldValue.c_str(), 1) : unsetenv("DISPLAY"); }

private:
    bool hadValue = false;
    std::string oldValue;
};

TEST(Displays, TwoRandRMonitorsOfAnXvfbBecomeTwoDisplays) {
    XvfbDisplay server;
    ASSERT_TRUE(server.start({2560, 1440, 24, {}})) << server.serverOutput();
    ASSERT_TRUE(server.setMonitors({{"LEFT", 0, 0, 1280, 1440}, {"RIGHT", 1280, 0, 1280, 1440}}));
    XvfbDisplay::ExportedDisplay exported(server);

    std::vector<Util::Display> displays(3);
    Util::GetDisplays(displays);
    ASSERT_EQ(displays.size(), 2u);
    for (int index = 0; index < 2; ++index) {
        const Util::Display& shown = displays[static_cast<std::size_t>(index)];
        EXPECT_EQ(shown.index, index);
        EXPECT_EQ(shown.width, 1280);
        EXPECT_EQ(shown.height, 1440);
        EXPECT_EQ(shown.name, L"1280x1440") << "no EDID on Xvfb: the size names the display";
        EXPECT_EQ(shown.localRect, (Util::TRect<int>{0, 0, 1280, 1440}));
        EXPECT_EQ(shown.reserved1, 0);
        EXPECT_EQ(shown.reserved2, 0);
        EXPECT_NE(shown.displayId, 0u);
    }
    EXPECT_EQ(displays[0].bounds, (Util::TRect<int>{0, 0, 1280, 1440}));
    EXPECT_EQ(displays[1].bounds, (Util::TRect<int>{1280, 0, 2560, 1440}));
    EXPECT_NE(displays[0].displayId, displays[1].displayId);
    // Without EDID the monitors' names tell them apart (they are remembered by identifier).
    EXPECT_EQ(displays[0].identifier, L"LEFT");
    EXPECT_EQ(displays[1].identifier, L"RIGHT");

    Util::Display primary;
    EXPECT_EQ(Util::GetPrimaryDisplay(displays, primary), 0);
    EXPECT_EQ(primary.bounds, displays[0].bounds);
    EXPECT_EQ(primary.displayId, displays[0].displayId);

    // The ids stay the same while the layout does.
    std::vector<Util::Display> again;
    Util::GetDisplays(again);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].displayId, displays[1].displayId);
    EXPECT_EQ(again[1].identifier, L"RIGHT");
}

TEST(Displays, NoServerGivesAnEmptyListAMessageAndAClearedPrimary) {
    ScratchFolder dataFolder;
    {
        corvane::test::AppLogSession appLog(dataFolder.path(), corvane::test::AppLogSession::Output::Shown);
        testing::internal::CaptureStdout();
        {
            DisplayVariable display(":65000");
            std::vector<Util::Display> displays(2);
            Util::GetDisplays(displays);
            EXPECT_TRUE(displays.empty());
        }
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "Unable to retrieve active display list!\n");
    }

    Util::Display primary;
    primary.name = L"stale";
    primary.width = 5;
    EXPECT_EQ(Util::GetPrimaryDisplay({}, primary), -1);
    EXPECT_EQ(primary.name, L"");
    EXPECT_EQ(primary.width, 0);
}

// A base EDID block with the given identity and, optionally, a product-name descriptor.
std::vector<uint8_t> MakeEdid(uint16_t vendor, uint16_t product, uint32_t serial, const std::string& name) {
    std::vector<uint8_t> bytes(128, 0);
    const uint8_t header[] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    std::copy(std::begin(header), std::end(header), bytes.begin());
    bytes[8] = static_cast<uint8_t>(vendor >> 8);
    bytes[9] = static_cast<uint8_t>(vendor);
    bytes[10] = static_cast<uint8_t>(product);
    bytes[11] = static_cast<uint8_t>(product >> 8);
    for (int shift = 0; shift < 4; ++shift) {
        bytes[static_cast<std::size_t>(12 + shift)] = static_cast<uint8_t>(serial >> (8 * shift));
    }
    // First descriptor: a timing (non-zero); second: the name.
    bytes[54] = 0x01;
    if (!name.empty()) {
        bytes[75] = 0xFC;
        std::string padded = name + "\n";
        padded.resize(13, ' ');
        std::copy(padded.begin(), padded.end(), bytes.begin() + 77);
    }
    return bytes;
}

TEST(Edid, ReadsIdentityAndProductName) {
    Util::Edid edid;
    ASSERT_TRUE(Util::Edid::Parse(MakeEdid(0x10AC, 0xA0C4, 0x12345678, "DELL U2415"), edid));
    EXPECT_EQ(edid.vendor, 0x10ACu);
    EXPECT_EQ(edid.product, 0xA0C4u);
    EXPECT_EQ(edid.serial, 0x12345678u);
    EXPECT_EQ(edid.productName, "DELL U2415");

    ASSERT_TRUE(Util::Edid::Parse(MakeEdid(1, 2, 3, ""), edid));
    EXPECT_EQ(edid.productName, "") << "a monitor without a name descriptor";

    std::vector<uint8_t> broken = MakeEdid(1, 2, 3, "X");
    broken[1] = 0;
    EXPECT_FALSE(Util::Edid::Parse(broken, edid));
    EXPECT_EQ(edid.vendor, 0u);
    EXPECT_FALSE(Util::Edid::Parse({0x00, 0xFF}, edid)) << "too short";
}

// Gives the screen's output of the X server in DISPLAY an EDID property, as a monitor would.
bool SetOutputEdid(const std::vector<uint8_t>& edid) {
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(nullptr, &screenNumber);
    bool done = false;
    if (xcb_connection_has_error(connection) == 0) {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        xcb_randr_get_screen_resources_current_reply_t* resources = xcb_randr_get_screen_resources_current_reply(
            connection, xcb_randr_get_screen_resources_current(connection, screen->root), nullptr);
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 4, "EDID"), nullptr);
        if (resources != nullptr && atom != nullptr &&
            xcb_randr_get_screen_resources_current_outputs_length(resources) > 0) {
            const xcb_randr_output_t output = xcb_randr_get_screen_resources_current_outputs(resources)[0];
            xcb_generic_error_t* error = xcb_request_check(
                connection, xcb_randr_change_output_property_checked(connection, output, atom->atom, XCB_ATOM_INTEGER, 8,
                                                                      XCB_PROP_MODE_REPLACE,
                                                                      static_cast<uint32_t>(edid.size()), edid.data()));
            done = error == nullptr;
            std::free(error);
        }
        std::free(resources);
        std::free(atom);
    }
    xcb_disconnect(connection);
    return done;
}

TEST(Displays, AMonitorWithAnEdidIsNamedAndIdentifiedByIt) {
    XvfbDisplay server;
    ASSERT_TRUE(server.start({1920, 1080, 24, {}})) << server.serverOutput();
    ASSERT_TRUE(server.setMonitors({{"LEFT", 0, 0, 960, 1080}, {"RIGHT", 960, 0, 960, 1080}}));
    XvfbDisplay::ExportedDisplay exported(server);
    ASSERT_TRUE(SetOutputEdid(MakeEdid(0x10AC, 0xA0C4, 4242, "DELL U2415")));

    std::vector<Util::Display> displays;
    Util::GetDisplays(displays);
    ASSERT_EQ(displays.size(), 2u);
    // The first monitor holds the screen's output; the second has none, so no EDID.
    EXPECT_EQ(displays[0].name, L"DELL U2415");
    EXPECT_EQ(displays[0].identifier, L"4242-4268-41156");
    EXPECT_EQ(displays[1].name, L"960x1080");
    EXPECT_EQ(displays[1].identifier, L"RIGHT") << "its EDID-less neighbour goes by its name";
}

}  // namespace
