#include "Source/Platform/MachineInfo.h"
#include "Source/Platform/NetworkChangeMonitor.h"
#include "Source/Platform/NetworkInfo.h"
#include "common/files/ScratchFolder.h"
#include "common/qt/EventLoop.h"
#include "tests/common/netns/NetworkNamespace.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

namespace {

using corvane::test::NetworkNamespace;
using corvane::test::ScratchFolder;

TEST(NetworkChange, CallbackFiresOnTheGuiThreadWhenLoopbackGoesUpInAFreshNamespace) {
    NetworkNamespace networkNamespace;
    if (!networkNamespace.valid()) {
        GTEST_SKIP() << "no network namespace here: " << networkNamespace.error();
    }
    TestQt::EnsureCoreApplication();
    int calls = 0;
    std::thread::id calledOn;
    {
        // The routing socket is opened inside the namespace and watches it from then on.
        NetworkNamespace::Entered entered(networkNamespace);
        ASSERT_TRUE(entered.ok());
        Util::RegisterNetworkChangeCallback([&] {
            ++calls;
            calledOn = std::this_thread::get_id();
        });
    }
    ASSERT_TRUE(networkNamespace.setLinkUp("lo", true));
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return calls >= 1; }));
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    Util::RegisterNetworkChangeCallback(nullptr);
}

TEST(NetworkChange, ARegistrationFromAnotherThreadStillCallsBackOnTheGuiThread) {
    NetworkNamespace networkNamespace;
    if (!networkNamespace.valid()) {
        GTEST_SKIP() << "no network namespace here: " << networkNamespace.error();
    }
    TestQt::EnsureCoreApplication();
    bool called = false;
    std::thread::id calledOn;
    std::thread registering([&] {
        Util::RegisterNetworkChangeCallback([&] {
            called = true;
            calledOn = std::this_thread::get_id();
        });
    });
    registering.join();
    {
        // The GUI thread makes the monitor when its loop runs: inside the namespace this time.
        NetworkNamespace::Entered entered(networkNamespace);
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(networkNamespace.setLinkUp("lo", true));
    EXPECT_TRUE(TestQt::RunEventsUntil([&] { return called; }));
    EXPECT_EQ(calledOn, std::this_thread::get_id());
    Util::RegisterNetworkChangeCallback(nullptr);
}

TEST(NetworkInfo, LocalAddressSkipsLoopbackAndNamespacesWithoutAddressGiveNone) {
    NetworkNamespace networkNamespace;
    if (!networkNamespace.valid()) {
        GTEST_SKIP() << "no network namespace here: " << networkNamespace.error();
    }
    std::string onlyLoopback = "unset";
    std::string withVeth = "unset";
    networkNamespace.setLinkUp("lo", true);
    networkNamespace.runInside([&] {
        onlyLoopback = Util::GetLocalIPAddress();
        if (std::system("ip link add eth9 type veth peer name eth9p && ip addr add 10.213.9.2/24 dev eth9") == 0) {
            withVeth = Util::GetLocalIPAddress();
        }
    });
    EXPECT_EQ(onlyLoopback, "");
    if (withVeth == "unset") {
        GTEST_SKIP() << "veth links are not available here";
    }
    EXPECT_EQ(withVeth, "10.213.9.2") << "an interface that is down still counts";
}

// A sysfs tree laid out as /sys/class/net.
void AddInterface(const ScratchFolder& root, const std::string& name, const std::string& type,
                  const std::string& address, bool hardware, bool wireless) {
    const std::filesystem::path folder = std::filesystem::path(root.path()) / name;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "type") << type << "\n";
    std::ofstream(folder / "address") << address << "\n";
    if (hardware) {
        std::filesystem::create_directories(folder / "device");
    }
    if (wireless) {
        std::filesystem::create_directories(folder / "wireless");
    }
}

TEST(NetworkInfo, HardwareAddressAndWiredNameComeFromHardwareInterfaces) {
    ScratchFolder sysfs;
    bool wireless = true;
    EXPECT_EQ(Util::GetMacAddress(sysfs.path()), "");
    EXPECT_EQ(Util::GetNetworkName(sysfs.path(), &wireless), "");
    EXPECT_FALSE(wireless);

    AddInterface(sysfs, "lo", "772", "00:00:00:00:00:00", false, false);
    AddInterface(sysfs, "docker0", "1", "02:42:ac:11:00:01", false, false);
    AddInterface(sysfs, "wlp2s0", "1", "AA:BB:CC:00:11:22", true, true);
    EXPECT_EQ(Util::GetMacAddress(sysfs.path()), "aa:bb:cc:00:11:22") << "a Wi-Fi card when nothing is wired";
    EXPECT_EQ(Util::GetNetworkName(sysfs.path(), &wireless), "");

    AddInterface(sysfs, "enp3s0", "1", "3c:97:0e:12:34:56", true, false);
    AddInterface(sysfs, "enp0s31f6", "1", "3c:97:0e:65:43:21", true, false);
    EXPECT_EQ(Util::GetMacAddress(sysfs.path()), "3c:97:0e:65:43:21");
    EXPECT_EQ(Util::GetNetworkName(sysfs.path(), &wireless), "enp0s31f6");
    EXPECT_FALSE(wireless);

    const std::string real = Util::GetMacAddress();
    EXPECT_TRUE(real.empty() || std::regex_match(real, std::regex("([0-9a-f]{2}:){5}[0-9a-f]{2}"))) << real;
}

TEST(MachineInfo, FactsOfThisMachine) {
    EXPECT_EQ(Util::GetProcessorCount(), static_cast<int32_t>(std::thread::hardware_concurrency()));
    EXPECT_FALSE(Util::GetCpuName().empty());
    EXPECT_GT(Util::GetPhysicalMemory(), 64ull << 20);
    const uint64_t resident = Util::GetProcessMemoryUsage();
    EXPECT_GT(resident, 1ull << 20);
    EXPECT_LT(resident, Util::GetPhysicalMemory());
    EXPECT_EQ(Util::GetPlatformName(), "Linux");
    EXPECT_EQ(Util::GetFallbackDeviceId(), "");
    EXPECT_FALSE(Util::IsScreenSaverRunning());
    EXPECT_FALSE(Util::IsFullScreenOptimizationDisabled(L"/usr/games/game"));
    std::string model = "Unknown model";
    std::string manufacturer = "Unknown manufacturer";
    EXPECT_FALSE(Util::GetDeviceModelAndManufacturer(model, manufacturer));
    EXPECT_EQ(model, "Unknown model");
    EXPECT_EQ(manufacturer, "Unknown manufacturer");
}

TEST(MachineInfo, ComputerNameFallsBackToThePlatformNameWhenEmptyOrOneCharacter) {
    std::vector<std::pair<std::string, std::string>> seen;
    std::thread renamed([&seen] {
        // A host name of its own for this thread only.
        if (unshare(CLONE_NEWUTS) != 0) {
            return;
        }
        for (const std::string name : {"", "x", "pc", "kitchen-pc"}) {
            if (sethostname(name.data(), name.size()) == 0) {
                seen.emplace_back(name, Util::GetComputerName());
            }
        }
    });
    renamed.join();
    if (seen.empty()) {
        GTEST_SKIP() << "UTS namespaces are not available here";
    }
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0].second, "Linux");
    EXPECT_EQ(seen[1].second, "Linux");
    EXPECT_EQ(seen[2].second, "pc");
    EXPECT_EQ(seen[3].second, "kitchen-pc");
}

}  // namespace
