// Loading, the driver reference, reference counting, the life-cycle operations and the device icon.
#include "SonvaleHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <link.h>
#include <set>

namespace SonvaleTest {
namespace {

SonvaleHost::Options Uninitialised() {
    SonvaleHost::Options options;
    options.initialize = false;
    return options;
}

TEST(SonvaleEntry, FactoryAnswersOnlyThePlugInType) {
    SonvaleHost host(Uninitialised());
    SvUUIDBytes otherType = kAudioServerPlugInTypeUUID;
    otherType.bytes[15] ^= 1;
    EXPECT_EQ(host.CreateThroughFactory(otherType), nullptr);
    EXPECT_EQ(host.CreateThroughFactory(kAudioServerPlugInDriverInterfaceUUID), nullptr);
    EXPECT_EQ(host.Exports().factory(nullptr, nullptr), nullptr);

    void* driver = host.CreateThroughFactory(kAudioServerPlugInTypeUUID);
    ASSERT_NE(driver, nullptr);
    EXPECT_EQ(host.CreateThroughFactory(kAudioServerPlugInTypeUUID), driver) << "one driver per process";
    // The factory adds no reference: the first AddRef answers 1.
    auto** table = static_cast<AudioServerPlugInDriverInterface**>(driver);
    EXPECT_EQ((*table)->AddRef(driver), 1u);
}

TEST(SonvaleEntry, QueryInterfaceCountsReferencesAndRefusesOtherInterfaces) {
    SonvaleHost host(Uninitialised());
    void* driver = host.CreateThroughFactory(kAudioServerPlugInTypeUUID);
    AudioServerPlugInDriverInterface& calls = **static_cast<AudioServerPlugInDriverInterface**>(driver);

    void* answer = nullptr;
    EXPECT_EQ(calls.QueryInterface(driver, kAudioServerPlugInDriverInterfaceUUID, &answer), 0);
    EXPECT_EQ(answer, driver);
    answer = nullptr;
    EXPECT_EQ(calls.QueryInterface(driver, IUnknownUUID, &answer), 0);
    EXPECT_EQ(answer, driver);
    EXPECT_EQ(calls.Release(driver), 1u) << "two queries and one release leave one reference";
    EXPECT_EQ(calls.Release(driver), 0u);
    EXPECT_EQ(calls.Release(driver), 0u) << "release at zero stays at zero";

    answer = nullptr;
    EXPECT_EQ(calls.QueryInterface(driver, kAudioServerPlugInTypeUUID, &answer), SONVALE_E_NOINTERFACE);
    EXPECT_EQ(answer, nullptr);
    EXPECT_EQ(calls.QueryInterface(driver, IUnknownUUID, nullptr), kAudioHardwareIllegalOperationError);
    int notTheDriver = 0;
    EXPECT_EQ(calls.QueryInterface(&notTheDriver, IUnknownUUID, &answer), kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.AddRef(&notTheDriver), 0u);
    EXPECT_EQ(calls.Release(&notTheDriver), 0u);
    EXPECT_EQ(calls.AddRef(driver), 1u) << "failed queries took no reference";
}

TEST(SonvaleEntry, OperationsGivenAnotherDriverAreRefused) {
    SonvaleHost host;
    AudioServerPlugInDriverInterface& calls = host.Calls();
    auto* wrong = reinterpret_cast<AudioServerPlugInDriverRef>(&host);
    const AudioObjectPropertyAddress name = SonvaleHost::Address(kAudioObjectPropertyName);
    Boolean flag = 0;
    uint32_t size = 0;
    char data[64];
    double sampleTime = 0;
    uint64_t hostTime = 0, seed = 0;

    EXPECT_EQ(calls.Initialize(wrong, host.HostInterface()), kAudioHardwareBadObjectError);
    EXPECT_FALSE(calls.HasProperty(wrong, kObjectDevice, 0, &name));
    EXPECT_EQ(calls.IsPropertySettable(wrong, kObjectDevice, 0, &name, &flag), kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.GetPropertyDataSize(wrong, kObjectDevice, 0, &name, 0, nullptr, &size), kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.GetPropertyData(wrong, kObjectDevice, 0, &name, 0, nullptr, sizeof data, &size, data),
              kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.SetPropertyData(wrong, kObjectDevice, 0, &name, 0, nullptr, 0, nullptr), kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.StartIO(wrong, kObjectDevice, 1), kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.StopIO(wrong, kObjectDevice, 1), kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.GetZeroTimeStamp(wrong, kObjectDevice, 1, &sampleTime, &hostTime, &seed), kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.WillDoIOOperation(wrong, kObjectDevice, 1, kAudioServerPlugInIOOperationReadInput, &flag, &flag),
              kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.BeginIOOperation(wrong, kObjectDevice, 1, 0, 512, nullptr), kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.DoIOOperation(wrong, kObjectDevice, kObjectMixInputStream, 1,
                                  kAudioServerPlugInIOOperationReadInput, 0, nullptr, data, nullptr),
              kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.EndIOOperation(wrong, kObjectDevice, 1, 0, 512, nullptr), kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.PerformDeviceConfigurationChange(wrong, kObjectDevice, 0, const_cast<AudioStreamBasicDescription*>(
                                                                                 &host.Exports().supportedFormats[9])),
              kAudioHardwareBadObjectError);

    // These never look at the driver.
    EXPECT_EQ(calls.CreateDevice(wrong, nullptr, nullptr, nullptr), kAudioHardwareUnsupportedOperationError);
    EXPECT_EQ(calls.DestroyDevice(wrong, kObjectDevice), kAudioHardwareUnsupportedOperationError);
    EXPECT_EQ(calls.AbortDeviceConfigurationChange(wrong, kObjectDevice, 0, nullptr), kAudioHardwareNoError);
    EXPECT_EQ(host.SampleRate(), 44100.0) << "nothing changed";
}

TEST(SonvaleEntry, InitialisedDeviceRunsAt44100HzStereo) {
    SonvaleHost host;
    EXPECT_EQ(host.SampleRate(), 44100.0);
    for (const AudioObjectID stream : {kObjectAppInputStream, kObjectMixInputStream, kObjectOutputStream}) {
        const auto format = host.Get<AudioStreamBasicDescription>(
            stream, SonvaleHost::Address(kAudioStreamPropertyVirtualFormat));
        EXPECT_EQ(std::memcmp(&format, &host.Exports().supportedFormats[1], sizeof format), 0) << stream;
        EXPECT_EQ(format.mChannelsPerFrame, 2u);
        EXPECT_EQ(format.mBytesPerFrame, 8u);
    }
}

TEST(SonvaleEntry, FormatTableListsEveryRateWithOneToEightFloatChannels) {
    SonvaleHost host;
    const double rates[] = {44100, 48000, 88200, 96000};
    for (uint32_t i = 0; i < SONVALE_FORMAT_COUNT; ++i) {
        const AudioStreamBasicDescription& entry = host.Exports().supportedFormats[i];
        const uint32_t channels = i % 8 + 1;
        EXPECT_EQ(entry.mSampleRate, rates[i / 8]) << i;
        EXPECT_EQ(entry.mFormatID, kAudioFormatLinearPCM);
        EXPECT_EQ(entry.mFormatFlags, 9u);
        EXPECT_EQ(entry.mBitsPerChannel, 32u);
        EXPECT_EQ(entry.mFramesPerPacket, 1u);
        EXPECT_EQ(entry.mChannelsPerFrame, channels);
        EXPECT_EQ(entry.mBytesPerFrame, 4 * channels);
        EXPECT_EQ(entry.mBytesPerPacket, 4 * channels);
        EXPECT_EQ(entry.mReserved, 0u);
    }
}

TEST(SonvaleEntry, ConfigurationChangeNeedsTheDeviceAndActionZero) {
    SonvaleHost host;
    AudioServerPlugInDriverInterface& calls = host.Calls();
    auto* entry = const_cast<AudioStreamBasicDescription*>(&host.Exports().supportedFormats[8 * 3 + 5]); // 96 kHz, 6 ch
    EXPECT_EQ(calls.PerformDeviceConfigurationChange(host.Driver(), kObjectDevice, 1, entry), kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.PerformDeviceConfigurationChange(host.Driver(), kObjectPlugIn, 0, entry), kAudioHardwareBadObjectError);
    EXPECT_EQ(calls.PerformDeviceConfigurationChange(host.Driver(), kObjectDevice, 0, nullptr),
              kAudioHardwareIllegalOperationError);
    EXPECT_EQ(host.SampleRate(), 44100.0);

    EXPECT_EQ(calls.PerformDeviceConfigurationChange(host.Driver(), kObjectDevice, 0, entry), kAudioHardwareNoError);
    EXPECT_EQ(host.SampleRate(), 96000.0);
    const auto format =
        host.Get<AudioStreamBasicDescription>(kObjectOutputStream, SonvaleHost::Address(kAudioStreamPropertyPhysicalFormat));
    EXPECT_EQ(format.mChannelsPerFrame, 6u);
}

TEST(SonvaleEntry, DeviceIconIsTheBundledResource) {
    SonvaleHost host;
    const auto url = host.Get<SvTypeRef>(kObjectDevice, SonvaleHost::Address(kAudioDevicePropertyIcon));
    ASSERT_EQ(host.Exports().kind(url), SvKindURL);
    const std::string path = host.Exports().urlPath(url);
    host.Exports().release(url);
    EXPECT_EQ(path, host.BundleFolder() + "/Resources/Corvane.icns");
    std::ifstream icon(path, std::ios::binary);
    char magic[4] = {};
    icon.read(magic, 4);
    EXPECT_EQ(std::string(magic, 4), "icns");
}

TEST(SonvaleEntry, MissingIconIsAnUnspecifiedError) {
    SonvaleHost::Options options;
    options.withResources = false;
    SonvaleHost host(options);
    char data[8];
    uint32_t size = 0;
    EXPECT_EQ(host.GetRaw(kObjectDevice, SonvaleHost::Address(kAudioDevicePropertyIcon), data, sizeof data, size),
              kAudioHardwareUnspecifiedError);
}

// The libraries the plug-in file names as needed, read from its dynamic section.
std::vector<std::string> NeededLibraries(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (handle == nullptr) {
        return {};
    }
    link_map* map = nullptr;
    std::vector<std::string> needed;
    if (dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0) {
        const char* strings = nullptr;
        for (const ElfW(Dyn)* entry = map->l_ld; entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_STRTAB) {
                strings = reinterpret_cast<const char*>(entry->d_un.d_ptr);
            }
        }
        for (const ElfW(Dyn)* entry = map->l_ld; strings != nullptr && entry->d_tag != DT_NULL; ++entry) {
            if (entry->d_tag == DT_NEEDED) {
                needed.emplace_back(strings + entry->d_un.d_val);
            }
        }
    }
    dlclose(handle);
    return needed;
}

TEST(SonvaleEntry, PlugInNeedsOnlyTheCAndCxxRuntimes) {
    SonvaleHost host;
    const std::vector<std::string> needed = NeededLibraries(host.BundleFolder() + "/Sonvale.so");
    ASSERT_FALSE(needed.empty());
    const std::set<std::string> runtimes = {"libc.so.6", "libstdc++.so.6", "libm.so.6", "libgcc_s.so.1"};
    for (const std::string& library : needed) {
        const bool sanitizerRuntime = library.rfind("libasan", 0) == 0 || library.rfind("libtsan", 0) == 0 ||
                                      library.rfind("libubsan", 0) == 0;
        EXPECT_TRUE(runtimes.count(library) || sanitizerRuntime) << library;
    }
}

} // namespace
} // namespace SonvaleTest
