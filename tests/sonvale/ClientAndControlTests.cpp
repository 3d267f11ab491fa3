// Device clients and the client list, the capture choice, control writes with their notifications,
// and sample-rate and format requests that the host carries out.
#include "SonvaleHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <memory>

namespace SonvaleTest {
namespace {

constexpr AudioObjectPropertyScope kGlobal = kAudioObjectPropertyScopeGlobal;
constexpr AudioObjectPropertyScope kInput = kAudioObjectPropertyScopeInput;
constexpr AudioObjectPropertyScope kOutput = kAudioObjectPropertyScopeOutput;

bool SameAddress(const AudioObjectPropertyAddress& a, const AudioObjectPropertyAddress& b) {
    return a.mSelector == b.mSelector && a.mScope == b.mScope && a.mElement == b.mElement;
}

class SonvaleClients : public ::testing::Test {
protected:
    // The plug-in's queue runs blocks in order, so once a later notification has arrived every
    // earlier one has too.
    std::size_t NotificationsAfterBarrier() {
        const std::size_t before = host.PropertiesChanges().size();
        EXPECT_EQ(host.AddClient(9999, 9999, "org.example.barrier"), 0);
        EXPECT_TRUE(host.WaitForPropertiesChanges(before + 1));
        const std::size_t after = host.PropertiesChanges().size();
        EXPECT_EQ(host.RemoveClient(9999, 9999, "org.example.barrier"), 0);
        EXPECT_TRUE(host.WaitForPropertiesChanges(after + 1));
        host.ForgetRecorded();
        return after - 1;
    }

    SonvaleHost host;
};

TEST_F(SonvaleClients, ClientListHoldsProcessIdsInOrderWithoutCorvaneItself) {
    EXPECT_TRUE(host.ClientProcessIds().empty());
    EXPECT_EQ(host.AddClient(11, 1100, "org.example.player"), 0);
    EXPECT_EQ(host.AddClient(12, 1200, SONVALE_APP_BUNDLE_ID), 0);
    EXPECT_EQ(host.AddClient(13, 1300, SONVALE_WATCHDOG_BUNDLE_ID), 0);
    EXPECT_EQ(host.AddClient(14, 1400, nullptr), 0);
    EXPECT_EQ(host.AddClient(15, 1500, "COM.DRAVLEN.CORVANE"), 0) << "comparisons are case-sensitive";
    EXPECT_EQ(host.AddClient(16, 1600, "org.example.browser"), 0);
    EXPECT_EQ(host.ClientProcessIds(), (std::vector<int32_t>{1100, 1500, 1600}));

    EXPECT_EQ(host.RemoveClient(15, 0, "anything"), 0);
    EXPECT_EQ(host.ClientProcessIds(), (std::vector<int32_t>{1100, 1600}));

    // Too small a buffer for the array reference.
    char small[4];
    uint32_t size = 0;
    EXPECT_EQ(host.GetRaw(kObjectDevice, SonvaleHost::Address(kSonvalePropertyClientList), small, sizeof small, size),
              kAudioHardwareBadPropertySizeError);
}

TEST_F(SonvaleClients, RecordedClientsAreAnnouncedOnceEach) {
    EXPECT_EQ(host.AddClient(21, 2100, "org.example.player"), 0);
    ASSERT_TRUE(host.WaitForPropertiesChanges(1));
    EXPECT_EQ(host.RemoveClient(21, 2100, "org.example.player"), 0);
    ASSERT_TRUE(host.WaitForPropertiesChanges(2));
    for (const PropertiesChange& change : host.PropertiesChanges()) {
        EXPECT_EQ(change.objectId, uint32_t(kObjectDevice));
        ASSERT_EQ(change.addresses.size(), 1u);
        EXPECT_TRUE(SameAddress(change.addresses[0], SonvaleHost::Address(kSonvalePropertyClientList)));
    }
    for (const PropertiesChange& change : host.PropertiesChanges()) {
        EXPECT_NE(change.thread, std::this_thread::get_id()) << "announced later, never inside the client call";
    }
    EXPECT_EQ(NotificationsAfterBarrier(), 2u);

    EXPECT_EQ(host.Calls().AddDeviceClient(host.Driver(), kObjectDevice, nullptr), 0);
    EXPECT_EQ(host.Calls().RemoveDeviceClient(host.Driver(), kObjectDevice, nullptr), 0);
    EXPECT_EQ(host.AddClient(22, 2200, SONVALE_APP_BUNDLE_ID), 0);
    EXPECT_EQ(host.AddClient(23, 2300, SONVALE_WATCHDOG_BUNDLE_ID), 0);
    EXPECT_EQ(host.RemoveClient(404, 0, "org.example.unknown"), 0);
    EXPECT_EQ(NotificationsAfterBarrier(), 0u) << "unrecorded and unknown clients are not announced";
}

TEST_F(SonvaleClients, RemovingTakesTheFirstRecordOfTheClientId) {
    EXPECT_EQ(host.AddClient(31, 3100, "org.example.a"), 0);
    EXPECT_EQ(host.AddClient(31, 3101, "org.example.b"), 0);
    EXPECT_EQ(host.RemoveClient(31, 0, nullptr), 0);
    EXPECT_EQ(host.ClientProcessIds(), (std::vector<int32_t>{3101}));
}

TEST_F(SonvaleClients, CaptureFilterIsKeptAsACopy) {
    EXPECT_EQ(host.GetString(kObjectDevice, SonvaleHost::Address(kSonvalePropertyCaptureFilter), true), "");
    EXPECT_EQ(host.SetCaptureFilter("org.example.player"), 0);
    EXPECT_EQ(host.GetString(kObjectDevice, SonvaleHost::Address(kSonvalePropertyCaptureFilter, kOutput, 2), true),
              "org.example.player");

    // Wrong size, no value or not a string: refused, the choice stays.
    SvStringRef text = host.Exports().stringCreate("org.example.other");
    const auto address = SonvaleHost::Address(kSonvalePropertyCaptureFilter);
    EXPECT_EQ(host.SetRaw(kObjectDevice, address, &text, 4), kAudioHardwareBadPropertySizeError);
    SvStringRef none = nullptr;
    EXPECT_EQ(host.Set(kObjectDevice, address, none), kAudioHardwareIllegalOperationError);
    const auto array = host.Get<SvTypeRef>(kObjectDevice, SonvaleHost::Address(kSonvalePropertyClientList));
    EXPECT_EQ(host.Set(kObjectDevice, address, array), kAudioHardwareIllegalOperationError);
    host.Exports().release(array);
    host.Exports().release(text);
    EXPECT_EQ(host.GetString(kObjectDevice, address, true), "org.example.player");
    EXPECT_EQ(NotificationsAfterBarrier(), 0u) << "the capture choice is not announced";
}

TEST_F(SonvaleClients, MuteWritesAreAnnouncedWithTheControlsScopeAndElement) {
    const auto value = SonvaleHost::Address(kAudioBooleanControlPropertyValue);
    EXPECT_EQ(host.Set<uint32_t>(kObjectOutputMute1 + 2, value, 7), 0);
    EXPECT_EQ(host.Get<uint32_t>(kObjectOutputMute1 + 2, value), 1u);
    EXPECT_EQ(host.Set<uint32_t>(kObjectOutputMute1 + 2, value, 1), 0) << "unchanged";
    EXPECT_EQ(host.Set<uint32_t>(kObjectInputMute1 + 4, value, 1), 0);
    EXPECT_EQ(host.Set<uint32_t>(kObjectOutputMasterMute, value, 1), 0);
    const auto changes = host.PropertiesChanges(); // called on the writing thread: already recorded
    ASSERT_EQ(changes.size(), 3u);
    for (const PropertiesChange& change : changes) {
        EXPECT_EQ(change.thread, std::this_thread::get_id());
    }
    EXPECT_EQ(changes[0].objectId, uint32_t(kObjectOutputMute1 + 2));
    EXPECT_TRUE(SameAddress(changes[0].addresses.at(0), SonvaleHost::Address(kAudioBooleanControlPropertyValue, kOutput, 3)));
    EXPECT_EQ(changes[1].objectId, uint32_t(kObjectInputMute1 + 4));
    EXPECT_TRUE(SameAddress(changes[1].addresses.at(0), SonvaleHost::Address(kAudioBooleanControlPropertyValue, kInput, 5)));
    EXPECT_EQ(changes[2].objectId, uint32_t(kObjectOutputMasterMute));
    EXPECT_TRUE(SameAddress(changes[2].addresses.at(0), SonvaleHost::Address(kAudioBooleanControlPropertyValue, kOutput, 0)));

    EXPECT_EQ(host.SetRaw(kObjectOutputMute1, value, "\1\0", 2), kAudioHardwareBadPropertySizeError);
    EXPECT_EQ(host.Set<uint32_t>(kObjectOutputMute1, SonvaleHost::Address(kAudioControlPropertyElement), 1),
              kAudioHardwareUnknownPropertyError);
    EXPECT_EQ(host.Get<uint32_t>(kObjectOutputMute1, value), 0u);
}

TEST_F(SonvaleClients, InputMasterMuteOpensOnlyAfterTheUnlockPattern) {
    const auto value = SonvaleHost::Address(kAudioBooleanControlPropertyValue);
    const auto canBeDefault = SonvaleHost::Address(kAudioDevicePropertyDeviceCanBeDefaultDevice, kOutput);
    EXPECT_EQ(host.Set<uint32_t>(kObjectInputMasterMute, value, 0), 0);
    EXPECT_EQ(host.Get<uint32_t>(kObjectInputMasterMute, value), 1u) << "locked: the write is ignored";
    EXPECT_EQ(host.Get<uint32_t>(kObjectDevice, canBeDefault), 0u);

    for (uint32_t bit = 0; bit < 8; ++bit) {
        EXPECT_EQ(host.Set<uint32_t>(kObjectInputMute1 + bit, value, (SONVALE_INPUT_MUTE_UNLOCK_PATTERN >> bit) & 1), 0);
    }
    host.ForgetRecorded();
    EXPECT_EQ(host.Set<uint32_t>(kObjectInputMasterMute, value, 0), 0);
    EXPECT_EQ(host.Get<uint32_t>(kObjectInputMasterMute, value), 0u);
    EXPECT_EQ(host.Get<uint32_t>(kObjectDevice, canBeDefault), 1u);
    EXPECT_EQ(host.Get<uint32_t>(kObjectDevice, SonvaleHost::Address(kAudioDevicePropertyDeviceCanBeDefaultDevice, kInput)),
              0u);
    ASSERT_EQ(host.PropertiesChanges().size(), 1u);
    EXPECT_TRUE(SameAddress(host.PropertiesChanges()[0].addresses.at(0),
                            SonvaleHost::Address(kAudioBooleanControlPropertyValue, kInput, 0)));

    // Another pattern locks it again in whichever state it is.
    EXPECT_EQ(host.Set<uint32_t>(kObjectInputMute1, value, 0), 0);
    EXPECT_EQ(host.Set<uint32_t>(kObjectInputMasterMute, value, 1), 0);
    EXPECT_EQ(host.Get<uint32_t>(kObjectInputMasterMute, value), 0u);
}

TEST_F(SonvaleClients, VolumeWritesClampConvertAndAnnounceBothViews) {
    const auto scalar = SonvaleHost::Address(kAudioLevelControlPropertyScalarValue);
    const auto decibels = SonvaleHost::Address(kAudioLevelControlPropertyDecibelValue);
    const AudioObjectID volume = kObjectOutputVolume1 + 3;

    EXPECT_EQ(host.Set<float>(volume, decibels, 6.0f), 0);
    EXPECT_FLOAT_EQ(host.Get<float>(volume, scalar), 1.0f);
    EXPECT_EQ(host.Set<float>(volume, decibels, -200.0f), 0);
    EXPECT_FLOAT_EQ(host.Get<float>(volume, scalar), 0.0f);
    EXPECT_EQ(host.Set<float>(volume, scalar, 0.5f), 0);
    EXPECT_FLOAT_EQ(host.Get<float>(volume, decibels), -70.5f);
    EXPECT_EQ(host.Set<float>(volume, scalar, 4.0f), 0);
    EXPECT_FLOAT_EQ(host.Get<float>(volume, scalar), 1.0f);
    EXPECT_EQ(host.Set<float>(volume, scalar, 1.0f), 0) << "unchanged";

    const auto changes = host.PropertiesChanges();
    ASSERT_EQ(changes.size(), 4u) << "every write but the last changed the value";
    for (const PropertiesChange& change : changes) {
        EXPECT_EQ(change.objectId, volume);
        ASSERT_EQ(change.addresses.size(), 2u);
        EXPECT_TRUE(SameAddress(change.addresses[0], SonvaleHost::Address(kAudioLevelControlPropertyScalarValue, kOutput, 4)));
        EXPECT_TRUE(SameAddress(change.addresses[1], SonvaleHost::Address(kAudioLevelControlPropertyDecibelValue, kOutput, 4)));
    }

    EXPECT_EQ(host.Set<float>(kObjectOutputMasterVolume, scalar, 0.25f), 0);
    EXPECT_FLOAT_EQ(host.Get<float>(kObjectOutputMasterVolume, scalar), 0.25f);
    EXPECT_FLOAT_EQ(host.Get<float>(volume, scalar), 1.0f) << "the master volume has its own value";
    EXPECT_EQ(host.Set<double>(volume, scalar, 0.5), kAudioHardwareBadPropertySizeError);
    EXPECT_EQ(host.Set<float>(volume, SonvaleHost::Address(kAudioLevelControlPropertyDecibelRange), 0.5f),
              kAudioHardwareUnknownPropertyError);
}

TEST_F(SonvaleClients, StreamActivityIsSharedByTheInputStreams) {
    const auto active = SonvaleHost::Address(kAudioStreamPropertyIsActive);
    EXPECT_EQ(host.Set<uint32_t>(kObjectAppInputStream, active, 0), 0);
    EXPECT_EQ(host.Get<uint32_t>(kObjectMixInputStream, active), 0u);
    EXPECT_EQ(host.Get<uint32_t>(kObjectOutputStream, active), 1u);
    EXPECT_EQ(host.Set<uint32_t>(kObjectMixInputStream, active, 0), 0) << "already off: not announced";
    EXPECT_EQ(host.Set<uint32_t>(kObjectOutputStream, active, 0), 0);
    EXPECT_EQ(host.Set<uint16_t>(kObjectOutputStream, active, 1), kAudioHardwareBadPropertySizeError);
    const auto changes = host.PropertiesChanges();
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].objectId, uint32_t(kObjectAppInputStream));
    EXPECT_EQ(changes[1].objectId, uint32_t(kObjectOutputStream));
    for (const PropertiesChange& change : changes) {
        ASSERT_EQ(change.addresses.size(), 1u);
        EXPECT_TRUE(SameAddress(change.addresses[0], SonvaleHost::Address(kAudioStreamPropertyIsActive, kGlobal, 0)));
    }
}

TEST_F(SonvaleClients, SampleRateWriteRequestsTheEntryWithTheCurrentChannels) {
    const auto rate = SonvaleHost::Address(kAudioDevicePropertyNominalSampleRate);
    EXPECT_EQ(host.Set<double>(kObjectDevice, rate, 32000.0), kAudioHardwareIllegalOperationError);
    EXPECT_EQ(host.SetRaw(kObjectDevice, rate, "\0\0\0\0\0\0\0", 7), kAudioHardwareBadPropertySizeError);
    EXPECT_EQ(host.Set<double>(kObjectDevice, rate, 44100.0), 0) << "the current rate: nothing to do";

    EXPECT_EQ(host.Set<double>(kObjectDevice, rate, 48000.0), 0);
    ASSERT_TRUE(host.WaitForConfigurationChanges(1));
    const auto changes = host.ConfigurationChanges();
    ASSERT_EQ(changes.size(), 1u) << "the rejected and unchanged writes asked for nothing";
    EXPECT_EQ(changes[0].deviceId, uint32_t(kObjectDevice));
    EXPECT_EQ(changes[0].action, 0u);
    EXPECT_EQ(changes[0].format, &host.Exports().supportedFormats[8 + 1]) << "48 kHz, 2 channels";
    EXPECT_EQ(changes[0].performResult, 0);
    EXPECT_NE(changes[0].requestThread, std::this_thread::get_id()) << "requested later, not inside the write";
    EXPECT_EQ(host.SampleRate(), 48000.0);
}

TEST_F(SonvaleClients, StreamFormatWriteAppliesToAllStreams) {
    const auto format = SonvaleHost::Address(kAudioStreamPropertyVirtualFormat);
    AudioStreamBasicDescription nine = host.Exports().supportedFormats[7];
    nine.mChannelsPerFrame = 9;
    nine.mBytesPerFrame = nine.mBytesPerPacket = 36;
    EXPECT_EQ(host.Set(kObjectOutputStream, format, nine), kAudioDeviceUnsupportedFormatError);
    AudioStreamBasicDescription sixteenBit = host.Exports().supportedFormats[1];
    sixteenBit.mBitsPerChannel = 16;
    sixteenBit.mBytesPerFrame = sixteenBit.mBytesPerPacket = 4;
    EXPECT_EQ(host.Set(kObjectOutputStream, format, sixteenBit), kAudioDeviceUnsupportedFormatError);
    EXPECT_EQ(host.SetRaw(kObjectOutputStream, format, &host.Exports().supportedFormats[3], 39),
              kAudioHardwareBadPropertySizeError);
    EXPECT_EQ(host.Set(kObjectOutputStream, format, host.Exports().supportedFormats[1]), 0) << "current";

    const AudioStreamBasicDescription wanted = host.Exports().supportedFormats[2 * 8 + 5]; // 88.2 kHz, 6 channels
    EXPECT_EQ(host.Set(kObjectAppInputStream, SonvaleHost::Address(kAudioStreamPropertyPhysicalFormat), wanted), 0);
    ASSERT_TRUE(host.WaitForConfigurationChanges(1));
    EXPECT_EQ(host.ConfigurationChanges().size(), 1u);
    for (const AudioObjectID stream : {kObjectAppInputStream, kObjectMixInputStream, kObjectOutputStream}) {
        const auto current = host.Get<AudioStreamBasicDescription>(stream, format);
        EXPECT_EQ(std::memcmp(&current, &wanted, sizeof wanted), 0) << stream;
    }
    EXPECT_EQ(host.SampleRate(), 88200.0);
}

TEST(SonvaleUnload, PendingAnnouncementsFinishBeforeThePlugInGoes) {
    for (int round = 0; round < 5; ++round) {
        auto host = std::make_unique<SonvaleHost>();
        for (uint32_t id = 1; id <= 200; ++id) {
            ASSERT_EQ(host->AddClient(id, pid_t(id), "org.example.player"), 0);
        }
        ASSERT_EQ(host->Set<double>(kObjectDevice, SonvaleHost::Address(kAudioDevicePropertyNominalSampleRate), 96000.0), 0);
        host->Unload(); // with announcements still queued
        EXPECT_EQ(host->PropertiesChanges().size(), 200u) << "every announcement was delivered";
        EXPECT_EQ(dlopen((host->BundleFolder() + "/Sonvale.so").c_str(), RTLD_NOW | RTLD_NOLOAD), nullptr)
            << "the plug-in left memory";
    }
}

} // namespace
} // namespace SonvaleTest
