// The property tables of every object, asked through the driver interface as the server asks:
// which addresses are answered, sizes, settable flags, values, list truncation and the errors.
#include "SonvaleHost.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

namespace SonvaleTest {
namespace {

constexpr AudioObjectPropertyScope kGlobal = kAudioObjectPropertyScopeGlobal;
constexpr AudioObjectPropertyScope kInput = kAudioObjectPropertyScopeInput;
constexpr AudioObjectPropertyScope kOutput = kAudioObjectPropertyScopeOutput;
constexpr AudioObjectPropertyScope kPlayThrough = SONVALE_FOURCC('p', 't', 'r', 'u');

std::string Code(uint32_t code) {
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        text[i] = char(code >> (24 - 8 * i));
    }
    return text;
}

class SonvaleProperties : public ::testing::Test {
protected:
    std::vector<uint32_t> Words(AudioObjectID object, const AudioObjectPropertyAddress& address, uint32_t capacity = 512) {
        std::vector<uint32_t> words(capacity / 4 + 1, 0xDEADBEEF);
        uint32_t size = 0;
        EXPECT_EQ(host.GetRaw(object, address, words.data(), capacity, size), 0);
        EXPECT_EQ(size % 4, 0u);
        words.resize(size / 4);
        return words;
    }

    SonvaleHost host;
};

struct HasCase {
    AudioObjectID object;
    AudioObjectPropertySelector selector;
    AudioObjectPropertyScope scope;
    AudioObjectPropertyElement element;
    bool answered;
};

TEST_F(SonvaleProperties, HasPropertyAnswersOnlyTheListedAddresses) {
    const HasCase cases[] = {
        {kObjectPlugIn, kAudioObjectPropertyManufacturer, kGlobal, 0, true},
        {kObjectPlugIn, kAudioObjectPropertyManufacturer, kOutput, 0, false},
        {kObjectPlugIn, kAudioObjectPropertyManufacturer, kGlobal, 1, false},
        {kObjectPlugIn, kAudioPlugInPropertyTranslateUIDToDevice, kGlobal, 0, true},
        {kObjectPlugIn, kAudioObjectPropertyName, kGlobal, 0, false},
        {kObjectDevice, kAudioObjectPropertyName, kGlobal, 0, true},
        {kObjectDevice, kAudioObjectPropertyName, kInput, 0, false},
        {kObjectDevice, kAudioObjectPropertyOwnedObjects, kInput, 0, true},
        {kObjectDevice, kAudioObjectPropertyOwnedObjects, kOutput, 0, true},
        {kObjectDevice, kAudioObjectPropertyOwnedObjects, kPlayThrough, 0, false},
        {kObjectDevice, kAudioObjectPropertyOwnedObjects, kGlobal, 1, false},
        {kObjectDevice, kAudioDevicePropertyStreams, kOutput, 0, true},
        {kObjectDevice, kAudioDevicePropertyDeviceCanBeDefaultDevice, kOutput, 5, true},
        {kObjectDevice, kAudioDevicePropertyDeviceCanBeDefaultDevice, kGlobal, 0, false},
        {kObjectDevice, kAudioDevicePropertyDeviceCanBeDefaultDevice, kInput, 0, false},
        {kObjectDevice, kAudioDevicePropertyLatency, kInput, 2, true},
        {kObjectDevice, kAudioDevicePropertyLatency, kGlobal, 0, false},
        {kObjectDevice, kAudioDevicePropertySafetyOffset, kOutput, 0, true},
        {kObjectDevice, kAudioDevicePropertyPreferredChannelsForStereo, kOutput, 0, true},
        {kObjectDevice, kAudioDevicePropertyPreferredChannelLayout, kInput, 0, true},
        {kObjectDevice, kAudioDevicePropertyPreferredChannelLayout, kGlobal, 0, false},
        {kObjectDevice, kAudioObjectPropertyCustomPropertyInfoList, kPlayThrough, 7, true},
        {kObjectDevice, kSonvalePropertyClientList, kOutput, 3, true},
        {kObjectDevice, kSonvalePropertyDriverVersion, kInput, 1, true},
        {kObjectDevice, kSonvalePropertyCaptureFilter, kGlobal, 9, true},
        {kObjectDevice, kAudioDevicePropertyNominalSampleRate, kGlobal, 0, true},
        {kObjectDevice, kAudioDevicePropertyNominalSampleRate, kOutput, 0, false},
        {kObjectDevice, kAudioStreamPropertyIsActive, kGlobal, 0, false},
        {kObjectAppInputStream, kAudioStreamPropertyIsActive, kGlobal, 0, true},
        {kObjectMixInputStream, kAudioStreamPropertyVirtualFormat, kInput, 0, false},
        {kObjectOutputStream, kAudioStreamPropertyAvailablePhysicalFormats, kGlobal, 0, true},
        {kObjectOutputStream, kAudioBooleanControlPropertyValue, kGlobal, 0, false},
        {kObjectInputMasterMute, kAudioBooleanControlPropertyValue, kGlobal, 0, true},
        {kObjectInputMasterMute, kAudioBooleanControlPropertyValue, kGlobal, 1, false},
        {kObjectInputMute1 + 2, kAudioBooleanControlPropertyValue, kGlobal, 0, false},
        {kObjectInputMute1 + 2, kAudioBooleanControlPropertyValue, kGlobal, 3, true},
        {kObjectInputMute1 + 2, kAudioBooleanControlPropertyValue, kGlobal, 9, false},
        {kObjectInputMute1 + 2, kAudioBooleanControlPropertyValue, kInput, 3, false},
        {kObjectInputMute1 + 2, kAudioLevelControlPropertyScalarValue, kGlobal, 3, false},
        {kObjectOutputVolume1, kAudioLevelControlPropertyDecibelRange, kGlobal, 0, false},
        {kObjectOutputVolume1, kAudioLevelControlPropertyDecibelRange, kGlobal, 3, true},
        {kObjectOutputVolume8, kAudioLevelControlPropertyScalarValue, kGlobal, 8, true},
        {kObjectOutputMute8, kAudioControlPropertyScope, kGlobal, 1, true},
        {kObjectOutputMasterVolume, kAudioLevelControlPropertyScalarValue, kGlobal, 0, false},
        {kObjectOutputMasterVolume, kAudioLevelControlPropertyScalarValue, kGlobal, 3, true},
        {kObjectOutputMasterMute, kAudioBooleanControlPropertyValue, kGlobal, 0, false},
        {kObjectOutputMasterMute, kAudioBooleanControlPropertyValue, kGlobal, 3, true},
        {0, kAudioObjectPropertyClass, kGlobal, 0, false},
        {33, kAudioObjectPropertyClass, kGlobal, 0, false},
    };
    for (const HasCase& c : cases) {
        EXPECT_EQ(host.Has(c.object, SonvaleHost::Address(c.selector, c.scope, c.element)), c.answered)
            << "object " << c.object << " " << Code(c.selector) << " " << Code(c.scope) << " element " << c.element;
    }
    EXPECT_FALSE(host.Calls().HasProperty(host.Driver(), kObjectDevice, 0, nullptr));
}

// A single 4-byte value: its size, whether it is settable, and the value.
struct WordCase {
    AudioObjectID object;
    AudioObjectPropertySelector selector;
    AudioObjectPropertyScope scope;
    uint32_t value;
    bool settable;
};

TEST_F(SonvaleProperties, FourByteValues) {
    const WordCase cases[] = {
        {kObjectPlugIn, kAudioObjectPropertyBaseClass, kGlobal, kAudioObjectClassID, false},
        {kObjectPlugIn, kAudioObjectPropertyClass, kGlobal, kAudioPlugInClassID, false},
        {kObjectPlugIn, kAudioObjectPropertyOwner, kGlobal, 0, false},
        {kObjectDevice, kAudioObjectPropertyBaseClass, kGlobal, kAudioObjectClassID, false},
        {kObjectDevice, kAudioObjectPropertyClass, kGlobal, kAudioDeviceClassID, false},
        {kObjectDevice, kAudioObjectPropertyOwner, kGlobal, kObjectPlugIn, false},
        {kObjectDevice, kAudioDevicePropertyTransportType, kGlobal, kAudioDeviceTransportTypeVirtual, false},
        {kObjectDevice, kAudioDevicePropertyClockDomain, kGlobal, 0, false},
        {kObjectDevice, kAudioDevicePropertyDeviceIsAlive, kGlobal, 1, false},
        {kObjectDevice, kAudioDevicePropertyDeviceIsRunning, kGlobal, 0, false},
        {kObjectDevice, kAudioDevicePropertyDeviceCanBeDefaultDevice, kOutput, 0, false},
        {kObjectDevice, kAudioDevicePropertyDeviceCanBeDefaultSystemDevice, kGlobal, 0, false},
        {kObjectDevice, kAudioDevicePropertyLatency, kOutput, 512, false},
        {kObjectDevice, kAudioDevicePropertyLatency, kInput, 0, false},
        {kObjectDevice, kAudioDevicePropertySafetyOffset, kOutput, 0, false},
        {kObjectDevice, kAudioDevicePropertyIsHidden, kGlobal, 0, false},
        {kObjectDevice, kAudioDevicePropertyZeroTimeStampPeriod, kGlobal, 2048, false},
        {kObjectAppInputStream, kAudioObjectPropertyBaseClass, kGlobal, kAudioObjectClassID, false},
        {kObjectAppInputStream, kAudioObjectPropertyClass, kGlobal, kAudioStreamClassID, false},
        {kObjectAppInputStream, kAudioObjectPropertyOwner, kGlobal, kObjectDevice, false},
        {kObjectAppInputStream, kAudioStreamPropertyIsActive, kGlobal, 1, true},
        {kObjectAppInputStream, kAudioStreamPropertyDirection, kGlobal, 1, false},
        {kObjectAppInputStream, kAudioStreamPropertyTerminalType, kGlobal,
         kAudioStreamTerminalTypeDigitalAudioInterface, false},
        {kObjectAppInputStream, kAudioStreamPropertyStartingChannel, kGlobal, 3, false},
        {kObjectAppInputStream, kAudioStreamPropertyLatency, kGlobal, 0, false},
        {kObjectMixInputStream, kAudioStreamPropertyDirection, kGlobal, 1, false},
        {kObjectMixInputStream, kAudioStreamPropertyStartingChannel, kGlobal, 1, false},
        {kObjectOutputStream, kAudioStreamPropertyIsActive, kGlobal, 1, true},
        {kObjectOutputStream, kAudioStreamPropertyDirection, kGlobal, 0, false},
        {kObjectOutputStream, kAudioStreamPropertyTerminalType, kGlobal,
         kAudioStreamTerminalTypeDigitalAudioInterface, false},
        {kObjectOutputStream, kAudioStreamPropertyStartingChannel, kGlobal, 1, false},
        {kObjectInputMasterMute, kAudioObjectPropertyBaseClass, kGlobal, kAudioBooleanControlClassID, false},
        {kObjectInputMasterMute, kAudioObjectPropertyClass, kGlobal, kAudioMuteControlClassID, false},
        {kObjectInputMasterMute, kAudioObjectPropertyOwner, kGlobal, kObjectDevice, false},
        {kObjectInputMasterMute, kAudioControlPropertyScope, kGlobal, kInput, false},
        {kObjectInputMasterMute, kAudioControlPropertyElement, kGlobal, 0, false},
        {kObjectInputMasterMute, kAudioBooleanControlPropertyValue, kGlobal, 1, true},
        {kObjectInputMute1, kAudioControlPropertyElement, kGlobal, 1, false},
        {kObjectInputMute8, kAudioControlPropertyElement, kGlobal, 8, false},
        {kObjectInputMute8, kAudioControlPropertyScope, kGlobal, kInput, false},
        {kObjectInputMute8, kAudioBooleanControlPropertyValue, kGlobal, 0, true},
        {kObjectOutputVolume1, kAudioObjectPropertyBaseClass, kGlobal, kAudioLevelControlClassID, false},
        {kObjectOutputVolume1, kAudioObjectPropertyClass, kGlobal, kAudioVolumeControlClassID, false},
        {kObjectOutputVolume1 + 4, kAudioControlPropertyElement, kGlobal, 5, false},
        {kObjectOutputVolume8, kAudioControlPropertyScope, kGlobal, kOutput, false},
        {kObjectOutputMute1, kAudioControlPropertyElement, kGlobal, 1, false},
        {kObjectOutputMute8, kAudioControlPropertyElement, kGlobal, 8, false},
        {kObjectOutputMute8, kAudioControlPropertyScope, kGlobal, kOutput, false},
        {kObjectOutputMute8, kAudioBooleanControlPropertyValue, kGlobal, 0, true},
        {kObjectOutputMasterVolume, kAudioControlPropertyElement, kGlobal, 0, false},
        {kObjectOutputMasterVolume, kAudioControlPropertyScope, kGlobal, kOutput, false},
        {kObjectOutputMasterMute, kAudioObjectPropertyClass, kGlobal, kAudioMuteControlClassID, false},
        {kObjectOutputMasterMute, kAudioControlPropertyElement, kGlobal, 0, false},
        {kObjectOutputMasterMute, kAudioControlPropertyScope, kGlobal, kOutput, false},
        {kObjectOutputMasterMute, kAudioBooleanControlPropertyValue, kGlobal, 0, true},
    };
    for (const WordCase& c : cases) {
        SCOPED_TRACE("object " + std::to_string(c.object) + " " + Code(c.selector) + " " + Code(c.scope));
        const auto address = SonvaleHost::Address(c.selector, c.scope);
        uint32_t size = 0;
        EXPECT_EQ(host.DataSize(c.object, address, size), 0);
        EXPECT_EQ(size, 4u);
        bool settable = !c.settable;
        EXPECT_EQ(host.Settable(c.object, address, settable), 0);
        EXPECT_EQ(settable, c.settable);
        EXPECT_EQ(host.Get<uint32_t>(c.object, address), c.value);
        uint32_t small = 0;
        char tooSmall[3];
        EXPECT_EQ(host.GetRaw(c.object, address, tooSmall, sizeof tooSmall, small), kAudioHardwareBadPropertySizeError);
    }
}

// Lists of object ids: the full size and the content, in order.
struct ListCase {
    AudioObjectID object;
    AudioObjectPropertySelector selector;
    AudioObjectPropertyScope scope;
    std::vector<uint32_t> ids;
};

TEST_F(SonvaleProperties, ObjectListsByScope) {
    std::vector<uint32_t> global, input, output, controls;
    for (uint32_t id = 3; id <= 30; ++id) {
        global.push_back(id);
    }
    for (uint32_t id = 3; id <= 13; ++id) {
        input.push_back(id);
    }
    for (uint32_t id = 14; id <= 30; ++id) {
        output.push_back(id);
    }
    for (uint32_t id = 5; id <= 30; ++id) {
        if (id != 14) {
            controls.push_back(id);
        }
    }
    const ListCase cases[] = {
        {kObjectPlugIn, kAudioObjectPropertyOwnedObjects, kGlobal, {2}},
        {kObjectPlugIn, kAudioPlugInPropertyDeviceList, kGlobal, {2}},
        {kObjectDevice, kAudioObjectPropertyOwnedObjects, kGlobal, global},
        {kObjectDevice, kAudioObjectPropertyOwnedObjects, kInput, input},
        {kObjectDevice, kAudioObjectPropertyOwnedObjects, kOutput, output},
        {kObjectDevice, kAudioObjectPropertyOwnedObjects, kPlayThrough, {}},
        {kObjectDevice, kAudioDevicePropertyStreams, kGlobal, {4, 14, 3}},
        {kObjectDevice, kAudioDevicePropertyStreams, kInput, {4, 3}},
        {kObjectDevice, kAudioDevicePropertyStreams, kOutput, {14}},
        {kObjectDevice, kAudioDevicePropertyStreams, kPlayThrough, {}},
        {kObjectDevice, kAudioObjectPropertyControlList, kGlobal, controls},
        {kObjectDevice, kAudioDevicePropertyRelatedDevices, kGlobal, {2}},
        {kObjectAppInputStream, kAudioObjectPropertyOwnedObjects, kGlobal, {}},
        {kObjectOutputStream, kAudioObjectPropertyOwnedObjects, kGlobal, {}},
        {kObjectInputMasterMute, kAudioObjectPropertyOwnedObjects, kGlobal, {}},
        {kObjectOutputMasterVolume, kAudioObjectPropertyOwnedObjects, kGlobal, {}},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE("object " + std::to_string(c.object) + " " + Code(c.selector) + " " + Code(c.scope));
        const auto address = SonvaleHost::Address(c.selector, c.scope);
        uint32_t size = 99;
        EXPECT_EQ(host.DataSize(c.object, address, size), 0);
        EXPECT_EQ(size, 4 * c.ids.size());
        EXPECT_EQ(Words(c.object, address), c.ids);
    }
    EXPECT_EQ(global.size(), 28u);
    EXPECT_EQ(controls.size(), 25u);
}

TEST_F(SonvaleProperties, ListsReturnTheWholeEntriesThatFit) {
    const auto streams = SonvaleHost::Address(kAudioDevicePropertyStreams);
    EXPECT_EQ(Words(kObjectDevice, streams, 4), (std::vector<uint32_t>{4}));
    EXPECT_EQ(Words(kObjectDevice, streams, 11), (std::vector<uint32_t>{4, 14}));
    EXPECT_EQ(Words(kObjectDevice, streams, 3), (std::vector<uint32_t>{}));
    EXPECT_EQ(Words(kObjectDevice, SonvaleHost::Address(kAudioObjectPropertyControlList), 8),
              (std::vector<uint32_t>{5, 6}));

    AudioStreamRangedDescription formats[3];
    uint32_t size = 0;
    EXPECT_EQ(host.GetRaw(kObjectMixInputStream, SonvaleHost::Address(kAudioStreamPropertyAvailableVirtualFormats),
                          formats, sizeof(formats) - 1, size),
              0);
    EXPECT_EQ(size, 2 * sizeof(AudioStreamRangedDescription));
}

TEST_F(SonvaleProperties, StringValues) {
    struct StringCase {
        AudioObjectID object;
        AudioObjectPropertySelector selector;
        const char* text;
        bool isNew;
    };
    const StringCase cases[] = {
        {kObjectPlugIn, kAudioObjectPropertyManufacturer, "Dravlen Lighting ", false},
        {kObjectPlugIn, kAudioPlugInPropertyResourceBundle, "", false},
        {kObjectDevice, kAudioObjectPropertyManufacturer, "Dravlen Lighting", false},
        {kObjectDevice, kAudioObjectPropertyName, "Corvane Audio", false},
        {kObjectDevice, kAudioDevicePropertyDeviceUID, "SonvaleDevice_UID", false},
        {kObjectDevice, kAudioDevicePropertyModelUID, "SonvaleDevice_ModelUID", false},
        {kObjectDevice, kSonvalePropertyDriverVersion, "1", true},
        {kObjectDevice, kSonvalePropertyCaptureFilter, "", true},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE("object " + std::to_string(c.object) + " " + Code(c.selector));
        const auto address = SonvaleHost::Address(c.selector);
        uint32_t size = 0;
        EXPECT_EQ(host.DataSize(c.object, address, size), 0);
        EXPECT_EQ(size, 8u);
        EXPECT_EQ(host.GetString(c.object, address, c.isNew), c.text);
        char tooSmall[7];
        EXPECT_EQ(host.GetRaw(c.object, address, tooSmall, sizeof tooSmall, size), kAudioHardwareBadPropertySizeError);
    }
}

TEST_F(SonvaleProperties, TranslateUIDToDeviceTakesOneStringQualifier) {
    const auto address = SonvaleHost::Address(kAudioPlugInPropertyTranslateUIDToDevice);
    auto translate = [&](const char* uid, uint32_t qualifierSize, OSStatus expected) {
        SvStringRef string = host.Exports().stringCreate(uid);
        AudioObjectID device = 77;
        uint32_t size = 0;
        EXPECT_EQ(host.GetRaw(kObjectPlugIn, address, &device, sizeof device, size, &string, qualifierSize), expected)
            << uid;
        host.Exports().release(string);
        return device;
    };
    EXPECT_EQ(translate("SonvaleDevice_UID", 8, 0), kObjectDevice);
    EXPECT_EQ(translate("sonvaledevice_uid", 8, 0), 0u);
    EXPECT_EQ(translate("SonvaleDevice_UID", 4, kAudioHardwareBadPropertySizeError), 77u);
    uint32_t size = 0;
    EXPECT_EQ(host.DataSize(kObjectPlugIn, address, size), 0);
    EXPECT_EQ(size, 4u);
}

TEST_F(SonvaleProperties, DeviceStructuredValues) {
    uint32_t size = 0;
    EXPECT_EQ(host.DataSize(kObjectDevice, SonvaleHost::Address(kAudioObjectPropertyCustomPropertyInfoList), size), 0);
    EXPECT_EQ(size, 36u);
    AudioServerPlugInCustomPropertyInfo custom[3] = {};
    EXPECT_EQ(host.GetRaw(kObjectDevice, SonvaleHost::Address(kAudioObjectPropertyCustomPropertyInfoList), custom,
                          sizeof custom, size),
              0);
    EXPECT_EQ(size, 36u);
    EXPECT_EQ(custom[0].mSelector, uint32_t(kSonvalePropertyClientList));
    EXPECT_EQ(custom[0].mPropertyDataType, uint32_t(kAudioServerPlugInCustomPropertyDataTypeCFPropertyList));
    EXPECT_EQ(custom[1].mSelector, uint32_t(kSonvalePropertyCaptureFilter));
    EXPECT_EQ(custom[1].mPropertyDataType, uint32_t(kAudioServerPlugInCustomPropertyDataTypeCFString));
    EXPECT_EQ(custom[2].mSelector, uint32_t(kSonvalePropertyDriverVersion));
    EXPECT_EQ(custom[2].mPropertyDataType, uint32_t(kAudioServerPlugInCustomPropertyDataTypeCFString));
    for (const auto& info : custom) {
        EXPECT_EQ(info.mQualifierDataType, 0u);
    }

    AudioValueRange rates[4] = {};
    EXPECT_EQ(host.GetRaw(kObjectDevice, SonvaleHost::Address(kAudioDevicePropertyAvailableNominalSampleRates), rates,
                          sizeof rates, size),
              0);
    EXPECT_EQ(size, 64u);
    const double expected[] = {44100, 48000, 88200, 96000};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(rates[i].mMinimum, expected[i]);
        EXPECT_EQ(rates[i].mMaximum, expected[i]);
    }

    const auto stereo = host.Get<std::array<uint32_t, 2>>(
        kObjectDevice, SonvaleHost::Address(kAudioDevicePropertyPreferredChannelsForStereo, kOutput));
    EXPECT_EQ(stereo, (std::array<uint32_t, 2>{1, 2}));

    EXPECT_EQ(host.DataSize(kObjectDevice, SonvaleHost::Address(kAudioDevicePropertyPreferredChannelLayout), size), 0);
    EXPECT_EQ(size, 52u);
    const auto layout =
        host.Get<AudioChannelLayout>(kObjectDevice, SonvaleHost::Address(kAudioDevicePropertyPreferredChannelLayout, kOutput));
    EXPECT_EQ(layout.mChannelLayoutTag, 0u);
    EXPECT_EQ(layout.mChannelBitmap, 0u);
    ASSERT_EQ(layout.mNumberChannelDescriptions, 2u);
    EXPECT_EQ(layout.mChannelDescriptions[0].mChannelLabel, 1u);
    EXPECT_EQ(layout.mChannelDescriptions[1].mChannelLabel, 2u);
    for (const auto& description : layout.mChannelDescriptions) {
        EXPECT_EQ(description.mChannelFlags, 0u);
        EXPECT_EQ(description.mCoordinates[0], 0.0f);
        EXPECT_EQ(description.mCoordinates[2], 0.0f);
    }

    EXPECT_EQ(host.DataSize(kObjectDevice, SonvaleHost::Address(kAudioDevicePropertyNominalSampleRate), size), 0);
    EXPECT_EQ(size, 8u);
    bool settable = false;
    EXPECT_EQ(host.Settable(kObjectDevice, SonvaleHost::Address(kAudioDevicePropertyNominalSampleRate), settable), 0);
    EXPECT_TRUE(settable);
    EXPECT_EQ(host.Settable(kObjectDevice, SonvaleHost::Address(kSonvalePropertyCaptureFilter), settable), 0);
    EXPECT_TRUE(settable);
    EXPECT_EQ(host.Settable(kObjectDevice, SonvaleHost::Address(kSonvalePropertyClientList), settable), 0);
    EXPECT_FALSE(settable);
}

TEST_F(SonvaleProperties, StreamFormatsListEveryTableEntryWithItsRate) {
    for (const auto selector : {kAudioStreamPropertyAvailableVirtualFormats, kAudioStreamPropertyAvailablePhysicalFormats}) {
        uint32_t size = 0;
        EXPECT_EQ(host.DataSize(kObjectOutputStream, SonvaleHost::Address(selector), size), 0);
        EXPECT_EQ(size, 1792u);
        std::vector<AudioStreamRangedDescription> formats(32);
        EXPECT_EQ(host.GetRaw(kObjectAppInputStream, SonvaleHost::Address(selector), formats.data(), size, size), 0);
        EXPECT_EQ(size, 1792u);
        for (uint32_t i = 0; i < 32; ++i) {
            const AudioStreamBasicDescription& entry = host.Exports().supportedFormats[i];
            EXPECT_EQ(std::memcmp(&formats[i].mFormat, &entry, sizeof entry), 0) << i;
            EXPECT_EQ(formats[i].mSampleRateRange.mMinimum, entry.mSampleRate);
            EXPECT_EQ(formats[i].mSampleRateRange.mMaximum, entry.mSampleRate);
        }
    }
    uint32_t size = 0;
    EXPECT_EQ(host.DataSize(kObjectMixInputStream, SonvaleHost::Address(kAudioStreamPropertyVirtualFormat), size), 0);
    EXPECT_EQ(size, 40u);
}

TEST_F(SonvaleProperties, VolumeControlValues) {
    const auto range = host.Get<AudioValueRange>(kObjectOutputVolume1,
                                                 SonvaleHost::Address(kAudioLevelControlPropertyDecibelRange));
    EXPECT_EQ(range.mMinimum, -96.0);
    EXPECT_EQ(range.mMaximum, 6.0);
    EXPECT_EQ(host.Get<float>(kObjectOutputVolume1, SonvaleHost::Address(kAudioLevelControlPropertyScalarValue)), 0.0f);
    EXPECT_EQ(host.Get<float>(kObjectOutputMasterVolume, SonvaleHost::Address(kAudioLevelControlPropertyDecibelValue)),
              -96.0f);

    auto convert = [&](AudioObjectPropertySelector selector, float input) {
        float value = input;
        uint32_t size = 0;
        EXPECT_EQ(host.GetRaw(kObjectOutputVolume1 + 2, SonvaleHost::Address(selector), &value, sizeof value, size), 0);
        EXPECT_EQ(size, 4u);
        return value;
    };
    EXPECT_FLOAT_EQ(convert(kAudioLevelControlPropertyConvertScalarToDecibels, 0.5f), -70.5f);
    EXPECT_FLOAT_EQ(convert(kAudioLevelControlPropertyConvertScalarToDecibels, 3.0f), 6.0f) << "clamped to 1";
    EXPECT_FLOAT_EQ(convert(kAudioLevelControlPropertyConvertScalarToDecibels, -1.0f), -96.0f) << "clamped to 0";
    EXPECT_FLOAT_EQ(convert(kAudioLevelControlPropertyConvertDecibelsToScalar, -70.5f), 0.5f);
    EXPECT_FLOAT_EQ(convert(kAudioLevelControlPropertyConvertDecibelsToScalar, 40.0f), 1.0f);
    EXPECT_FLOAT_EQ(convert(kAudioLevelControlPropertyConvertDecibelsToScalar, -500.0f), 0.0f);

    bool settable = true;
    EXPECT_EQ(host.Settable(kObjectOutputVolume1, SonvaleHost::Address(kAudioLevelControlPropertyConvertScalarToDecibels),
                            settable),
              0);
    EXPECT_FALSE(settable);
    EXPECT_EQ(host.Settable(kObjectOutputVolume1, SonvaleHost::Address(kAudioLevelControlPropertyDecibelValue), settable), 0);
    EXPECT_TRUE(settable);
}

// Errors of the common checks and of writes, in the order the checks are made.
struct ErrorCase {
    const char* what;
    AudioObjectID object;
    AudioObjectPropertySelector selector;
    OSStatus settable;
    OSStatus dataSize;
    OSStatus get;
    OSStatus set;
};

TEST_F(SonvaleProperties, ErrorsOfEveryOperation) {
    constexpr OSStatus ok = 0, bad = kAudioHardwareBadObjectError, who = kAudioHardwareUnknownPropertyError;
    const ErrorCase cases[] = {
        {"object 0", 0, kAudioObjectPropertyClass, bad, bad, bad, bad},
        {"object 33", 33, kAudioObjectPropertyClass, bad, bad, bad, bad},
        {"plug-in without a name", kObjectPlugIn, kAudioObjectPropertyName, who, who, who, who},
        {"plug-in write", kObjectPlugIn, kAudioObjectPropertyManufacturer, ok, ok, ok, who},
        {"device name write", kObjectDevice, kAudioObjectPropertyName, ok, ok, ok, who},
        {"device client list write", kObjectDevice, kSonvalePropertyClientList, ok, ok, ok, who},
        {"device without stream selector", kObjectDevice, kAudioStreamPropertyDirection, who, who, who, who},
        {"stream without device selector", kObjectOutputStream, kAudioObjectPropertyName, who, who, who, who},
        {"stream direction write", kObjectOutputStream, kAudioStreamPropertyDirection, ok, ok, ok, who},
        {"mute without level", kObjectOutputMute1, kAudioLevelControlPropertyScalarValue, who, who, who, who},
        {"volume without boolean", kObjectOutputVolume1, kAudioBooleanControlPropertyValue, who, who, who, who},
        {"volume range write", kObjectOutputVolume1, kAudioLevelControlPropertyDecibelRange, ok, ok, ok, who},
        {"control scope write", kObjectOutputMute1, kAudioControlPropertyScope, ok, ok, ok, who},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        const auto address = SonvaleHost::Address(c.selector);
        bool settable = false;
        uint32_t size = 0;
        char data[2048] = {};
        EXPECT_EQ(host.Settable(c.object, address, settable), c.settable);
        EXPECT_EQ(host.DataSize(c.object, address, size), c.dataSize);
        const OSStatus got = host.GetRaw(c.object, address, data, sizeof data, size);
        EXPECT_EQ(got, c.get);
        if (got == 0 && c.selector == kAudioObjectPropertyManufacturer) {
            // nothing to release: constants
        } else if (got == 0 && c.selector == kSonvalePropertyClientList) {
            SvTypeRef array = nullptr;
            std::memcpy(&array, data, sizeof array);
            host.Exports().release(array);
        }
        const uint32_t word = 1;
        EXPECT_EQ(host.SetRaw(c.object, address, &word, sizeof word), c.set);
    }

    // Missing pointers.
    AudioServerPlugInDriverInterface& calls = host.Calls();
    const auto name = SonvaleHost::Address(kAudioObjectPropertyName);
    uint32_t size = 0;
    char data[8];
    EXPECT_EQ(calls.IsPropertySettable(host.Driver(), kObjectDevice, 0, nullptr, nullptr), kAudioHardwareIllegalOperationError);
    EXPECT_EQ(calls.IsPropertySettable(host.Driver(), kObjectDevice, 0, &name, nullptr), kAudioHardwareIllegalOperationError);
    EXPECT_EQ(calls.GetPropertyDataSize(host.Driver(), kObjectDevice, 0, &name, 0, nullptr, nullptr),
              kAudioHardwareIllegalOperationError);
    EXPECT_EQ(calls.GetPropertyData(host.Driver(), kObjectDevice, 0, &name, 0, nullptr, 8, nullptr, data),
              kAudioHardwareIllegalOperationError);
    EXPECT_EQ(calls.GetPropertyData(host.Driver(), kObjectDevice, 0, &name, 0, nullptr, 8, &size, nullptr),
              kAudioHardwareIllegalOperationError);
    EXPECT_EQ(calls.SetPropertyData(host.Driver(), kObjectDevice, 0, nullptr, 0, nullptr, 0, nullptr),
              kAudioHardwareIllegalOperationError);
    // A missing pointer is reported before an unknown object.
    EXPECT_EQ(calls.GetPropertyDataSize(host.Driver(), 40, 0, &name, 0, nullptr, nullptr), kAudioHardwareIllegalOperationError);
    // A settable property written without its data.
    EXPECT_EQ(calls.SetPropertyData(host.Driver(), kObjectOutputStream, 0, &name, 0, nullptr, 4, nullptr),
              kAudioHardwareUnknownPropertyError);
    const auto active = SonvaleHost::Address(kAudioStreamPropertyIsActive);
    EXPECT_EQ(calls.SetPropertyData(host.Driver(), kObjectOutputStream, 0, &active, 0, nullptr, 4, nullptr),
              kAudioHardwareIllegalOperationError);
}

TEST_F(SonvaleProperties, CanBeDefaultDeviceIgnoresWrites) {
    const auto address = SonvaleHost::Address(kAudioDevicePropertyDeviceCanBeDefaultDevice, kOutput);
    bool settable = true;
    EXPECT_EQ(host.Settable(kObjectDevice, address, settable), 0);
    EXPECT_FALSE(settable);
    EXPECT_EQ(host.Set<uint32_t>(kObjectDevice, address, 1), 0);
    EXPECT_EQ(host.Get<uint32_t>(kObjectDevice, address), 0u);
}

} // namespace
} // namespace SonvaleTest
