#include "support/network/InterfaceClassifier.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/files/ScratchFolder.h"
#include "support/network/NetworkInterface.h"
#include "support/network/NetworkInterfaces.h"

namespace support {
namespace {

namespace fs = std::filesystem;

// A made-up /sys/class/net with one folder per interface, as the kernel lays them out.
class FakeSysfs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        root = scratch.path();
        // A wired NIC: Ethernet type with a device link.
        add("eth0", {{"type", "1\n"}, {"uevent", "INTERFACE=eth0\nIFINDEX=2\n"}}, true);
        add("enp3s0", {{"type", "1\n"}, {"uevent", "INTERFACE=enp3s0\n"}}, true);
        // Wi-Fi: announced by a wireless folder, a phy80211 link or DEVTYPE=wlan.
        add("wlan0", {{"type", "1\n"}, {"uevent", "DEVTYPE=wlan\nINTERFACE=wlan0\n"}}, true);
        add("wlp2s0", {{"type", "1\n"}}, true);
        fs::create_directory(root / "wlp2s0" / "wireless");
        add("wlx00", {{"type", "1\n"}}, true);
        fs::create_directory(root / "wlx00" / "phy80211");
        // Mobile broadband.
        add("wwan0", {{"type", "65534\n"}, {"uevent", "DEVTYPE=wwan\nINTERFACE=wwan0\n"}}, true);
        // Software devices: Ethernet type but no hardware, or a DEVTYPE of their own.
        add("veth1a2b", {{"type", "1\n"}, {"uevent", "INTERFACE=veth1a2b\n"}}, false);
        add("docker0", {{"type", "1\n"}, {"uevent", "DEVTYPE=bridge\nINTERFACE=docker0\n"}}, false);
        add("bond0", {{"type", "1\n"}, {"uevent", "DEVTYPE=bond\n"}}, true);
        add("lo", {{"type", "772\n"}, {"uevent", "INTERFACE=lo\n"}}, false);
        add("tun0", {{"type", "65534\n"}, {"uevent", "DEVTYPE=tun\n"}}, false);
        add("usb0", {{"type", "1\n"}}, false);
    }

    void add(const std::string& name, std::initializer_list<std::pair<const char*, const char*>> files,
             bool device) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        for (const auto& [file, content] : files) {
            std::ofstream(folder / file) << content;
        }
        if (device) {
            fs::create_directories(root / "devices" / name);
            fs::create_directory_symlink(root / "devices" / name, folder / "device");
        }
    }

    corvane::test::ScratchFolder scratch;
    fs::path root;
};

TEST_F(FakeSysfs, ClassifiesEachInterfaceFromItsEntry) {
    const InterfaceClassifier classifier(root.string());
    const std::vector<std::pair<std::string, int>> cases = {
        {"eth0", WIRED},       {"enp3s0", WIRED},      {"wlan0", WIFI},     {"wlp2s0", WIFI},
        {"wlx00", WIFI},       {"wwan0", CELLULAR},    {"veth1a2b", UNKNOWN}, {"docker0", UNKNOWN},
        {"bond0", UNKNOWN},    {"lo", UNKNOWN},        {"tun0", UNKNOWN},   {"usb0", UNKNOWN},
        {"missing0", UNKNOWN}, {"", UNKNOWN},          {"..", UNKNOWN},     {"../eth0", UNKNOWN},
    };
    for (const auto& [name, kind] : cases) {
        EXPECT_EQ(classifier.kind_of(name), kind) << name;
    }
}

TEST_F(FakeSysfs, AnEmptyRootTellsNothing) {
    const InterfaceClassifier classifier((root / "nothing-here").string());
    EXPECT_EQ(classifier.kind_of("eth0"), UNKNOWN);
    EXPECT_EQ(classifier.kind_of("wlan0"), UNKNOWN);
}

// The enumeration takes its kinds from the classifier it is given; an excluded name stays
// unusable whatever its kind.
TEST_F(FakeSysfs, EnumerationUsesTheGivenTree) {
    fs::create_directory(root / "lo" / "wireless");
    const InterfaceClassifier classifier(root.string());
    bool loopback_listed = false;
    for (const NetworkInterface& record : enumerate_network_interfaces(classifier)) {
        if (record.get_name() == "lo") {
            loopback_listed = true;
            EXPECT_EQ(record.get_type(), WIFI) << record.get_ip();
            EXPECT_FALSE(record.is_connected()) << record.get_ip();
        }
    }
    EXPECT_TRUE(loopback_listed);
}

TEST(InterfaceClassifier, CandidatesAreRealWiredAndWifiInterfaces) {
    const std::vector<std::tuple<std::string, int, bool>> cases = {
        {"eth0", UNKNOWN, true},     {"eth9", UNKNOWN, true},     {"enp3s0", UNKNOWN, true},
        {"en0", UNKNOWN, true},      {"wlan0", UNKNOWN, true},    {"wlp2s0", WIFI, true},
        {"usb0", WIRED, true},       {"mywifi", WIFI, true},      {"wwan0", CELLULAR, false},
        {"lo", UNKNOWN, false},      {"lo0", UNKNOWN, false},     {"docker0", UNKNOWN, false},
        {"veth1a2b", WIRED, false},  {"br-5f1e", UNKNOWN, false}, {"virbr0", UNKNOWN, false},
        {"tun0", UNKNOWN, false},    {"tap0", WIRED, false},      {"ifb0", UNKNOWN, false},
        {"", UNKNOWN, false},
    };
    for (const auto& [name, type, candidate] : cases) {
        EXPECT_EQ(InterfaceClassifier::is_candidate(name, type), candidate) << name;
    }
}

}  // namespace
}  // namespace support
