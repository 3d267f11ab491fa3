#include "Sonvale/ClientList.h"
#include "Sonvale/DriverOperations.h"
#include "Sonvale/DriverState.h"
#include "Sonvale/SonvaleValueInternal.h"

#include <cmath>
#include <cstring>
#include <dlfcn.h>
#include <string>
#include <unistd.h>

namespace Sonvale {
namespace {

// One property of an object kind: its data size as GetPropertyDataSize reports it (lists: the
// whole list) and whether SetPropertyData accepts it.
struct Property {
    AudioObjectPropertySelector selector;
    uint32_t size;
    bool settable;
};

constexpr uint32_t kReferenceSize = sizeof(SvTypeRef);
constexpr uint32_t kFormatListSize = SONVALE_FORMAT_COUNT * sizeof(AudioStreamRangedDescription);

constexpr Property kPlugInProperties[] = {
    {kAudioObjectPropertyBaseClass, 4, false},
    {kAudioObjectPropertyClass, 4, false},
    {kAudioObjectPropertyOwner, 4, false},
    {kAudioObjectPropertyManufacturer, kReferenceSize, false},
    {kAudioObjectPropertyOwnedObjects, 4, false},
    {kAudioPlugInPropertyDeviceList, 4, false},
    {kAudioPlugInPropertyTranslateUIDToDevice, 4, false},
    {kAudioPlugInPropertyResourceBundle, kReferenceSize, false},
};

// Owned objects and streams depend on the scope; their size here is a placeholder.
constexpr Property kDeviceProperties[] = {
    {kAudioObjectPropertyBaseClass, 4, false},
    {kAudioObjectPropertyClass, 4, false},
    {kAudioObjectPropertyOwner, 4, false},
    {kAudioObjectPropertyManufacturer, kReferenceSize, false},
    {kAudioObjectPropertyName, kReferenceSize, false},
    {kAudioObjectPropertyOwnedObjects, 0, false},
    {kAudioObjectPropertyCustomPropertyInfoList, 3 * sizeof(AudioServerPlugInCustomPropertyInfo), false},
    {kAudioDevicePropertyDeviceUID, kReferenceSize, false},
    {kAudioDevicePropertyModelUID, kReferenceSize, false},
    {kAudioDevicePropertyTransportType, 4, false},
    {kAudioDevicePropertyRelatedDevices, 4, false},
    {kAudioDevicePropertyClockDomain, 4, false},
    {kAudioDevicePropertyDeviceIsAlive, 4, false},
    {kAudioDevicePropertyDeviceIsRunning, 4, false},
    {kAudioDevicePropertyDeviceCanBeDefaultDevice, 4, false},
    {kAudioDevicePropertyDeviceCanBeDefaultSystemDevice, 4, false},
    {kAudioDevicePropertyLatency, 4, false},
    {kAudioDevicePropertyStreams, 0, false},
    {kAudioObjectPropertyControlList, 25 * sizeof(AudioObjectID), false},
    {kAudioDevicePropertySafetyOffset, 4, false},
    {kAudioDevicePropertyNominalSampleRate, sizeof(double), true},
    {kAudioDevicePropertyAvailableNominalSampleRates, 4 * sizeof(AudioValueRange), false},
    {kAudioDevicePropertyIcon, kReferenceSize, false},
    {kAudioDevicePropertyIsHidden, 4, false},
    {kAudioDevicePropertyPreferredChannelsForStereo, 2 * sizeof(uint32_t), false},
    {kAudioDevicePropertyPreferredChannelLayout, sizeof(AudioChannelLayout), false},
    {kAudioDevicePropertyZeroTimeStampPeriod, 4, false},
    {kSonvalePropertyClientList, kReferenceSize, false},
    {kSonvalePropertyDriverVersion, kReferenceSize, false},
    {kSonvalePropertyCaptureFilter, kReferenceSize, true},
};

constexpr Property kStreamProperties[] = {
    {kAudioObjectPropertyBaseClass, 4, false},
    {kAudioObjectPropertyClass, 4, false},
    {kAudioObjectPropertyOwner, 4, false},
    {kAudioObjectPropertyOwnedObjects, 0, false},
    {kAudioStreamPropertyIsActive, 4, true},
    {kAudioStreamPropertyDirection, 4, false},
    {kAudioStreamPropertyTerminalType, 4, false},
    {kAudioStreamPropertyStartingChannel, 4, false},
    {kAudioStreamPropertyLatency, 4, false},
    {kAudioStreamPropertyVirtualFormat, sizeof(AudioStreamBasicDescription), true},
    {kAudioStreamPropertyPhysicalFormat, sizeof(AudioStreamBasicDescription), true},
    {kAudioStreamPropertyAvailableVirtualFormats, kFormatListSize, false},
    {kAudioStreamPropertyAvailablePhysicalFormats, kFormatListSize, false},
};

constexpr Property kMuteProperties[] = {
    {kAudioObjectPropertyBaseClass, 4, false}, {kAudioObjectPropertyClass, 4, false},
    {kAudioObjectPropertyOwner, 4, false},     {kAudioObjectPropertyOwnedObjects, 0, false},
    {kAudioControlPropertyElement, 4, false},  {kAudioControlPropertyScope, 4, false},
    {kAudioBooleanControlPropertyValue, 4, true},
};

constexpr Property kVolumeProperties[] = {
    {kAudioObjectPropertyBaseClass, 4, false},
    {kAudioObjectPropertyClass, 4, false},
    {kAudioObjectPropertyOwner, 4, false},
    {kAudioObjectPropertyOwnedObjects, 0, false},
    {kAudioControlPropertyElement, 4, false},
    {kAudioControlPropertyScope, 4, false},
    {kAudioLevelControlPropertyScalarValue, 4, true},
    {kAudioLevelControlPropertyDecibelValue, 4, true},
    {kAudioLevelControlPropertyDecibelRange, sizeof(AudioValueRange), false},
    {kAudioLevelControlPropertyConvertScalarToDecibels, 4, false},
    {kAudioLevelControlPropertyConvertDecibelsToScalar, 4, false},
};

template <std::size_t N> const Property* Find(const Property (&table)[N], AudioObjectPropertySelector selector) {
    for (const Property& property : table) {
        if (property.selector == selector) {
            return &property;
        }
    }
    return nullptr;
}

const Property* FindProperty(ObjectKind kind, AudioObjectPropertySelector selector) {
    switch (kind) {
    case ObjectKind::PlugIn:
        return Find(kPlugInProperties, selector);
    case ObjectKind::Device:
        return Find(kDeviceProperties, selector);
    case ObjectKind::Stream:
        return Find(kStreamProperties, selector);
    case ObjectKind::MuteControl:
        return Find(kMuteProperties, selector);
    case ObjectKind::VolumeControl:
        return Find(kVolumeProperties, selector);
    case ObjectKind::None:
        break;
    }
    return nullptr;
}

constexpr float kMinimumDecibels = -96.0f;
constexpr float kMaximumDecibels = 6.0f;

float ScalarToDecibels(float scalar) { return scalar * scalar * 102.0f - 96.0f; }

float ClampDecibels(float decibels) {
    if (decibels < kMinimumDecibels) {
        return kMinimumDecibels;
    }
    return decibels > kMaximumDecibels ? kMaximumDecibels : decibels;
}

float ClampScalar(float scalar) {
    if (scalar < 0.0f) {
        return 0.0f;
    }
    return scalar > 1.0f ? 1.0f : scalar;
}

float DecibelsToScalar(float decibels) { return std::sqrt((ClampDecibels(decibels) + 96.0f) / 102.0f); }

bool IsKnownScope(AudioObjectPropertyScope scope) {
    return scope == kAudioObjectPropertyScopeGlobal || scope == kAudioObjectPropertyScopeInput ||
           scope == kAudioObjectPropertyScopeOutput;
}

bool IsGlobalMain(const AudioObjectPropertyAddress& address) {
    return address.mScope == kAudioObjectPropertyScopeGlobal && address.mElement == kAudioObjectPropertyElementMain;
}

bool DeviceAnswers(const AudioObjectPropertyAddress& address) {
    const AudioObjectPropertyScope scope = address.mScope;
    switch (address.mSelector) {
    case kAudioObjectPropertyOwnedObjects:
    case kAudioDevicePropertyStreams:
        return IsKnownScope(scope) && address.mElement == kAudioObjectPropertyElementMain;
    case kAudioDevicePropertyDeviceCanBeDefaultDevice:
        return scope == kAudioObjectPropertyScopeOutput;
    case kAudioDevicePropertyLatency:
    case kAudioDevicePropertySafetyOffset:
    case kAudioDevicePropertyPreferredChannelsForStereo:
    case kAudioDevicePropertyPreferredChannelLayout:
        return scope == kAudioObjectPropertyScopeInput || scope == kAudioObjectPropertyScopeOutput;
    case kAudioObjectPropertyCustomPropertyInfoList:
    case kSonvalePropertyClientList:
    case kSonvalePropertyDriverVersion:
    case kSonvalePropertyCaptureFilter:
        return true;
    default:
        return IsGlobalMain(address);
    }
}

// Whether HasProperty answers a known selector at this address.
bool Answers(AudioObjectID objectId, ObjectKind kind, const AudioObjectPropertyAddress& address) {
    switch (kind) {
    case ObjectKind::Device:
        return DeviceAnswers(address);
    case ObjectKind::MuteControl:
    case ObjectKind::VolumeControl:
        if (objectId != kObjectInputMasterMute) {
            return address.mScope == kAudioObjectPropertyScopeGlobal && address.mElement >= 1 && address.mElement <= 8;
        }
        return IsGlobalMain(address);
    default:
        return IsGlobalMain(address);
    }
}

// The common checks of the property operations, in their order; on success kind and property are set.
OSStatus Check(AudioServerPlugInDriverRef driver, AudioObjectID objectId, bool pointersPresent,
               const AudioObjectPropertyAddress* address, ObjectKind& kind, const Property*& property) {
    if (!IsOurDriver(driver)) {
        return kAudioHardwareBadObjectError;
    }
    if (!pointersPresent || address == nullptr) {
        return kAudioHardwareIllegalOperationError;
    }
    kind = KindOfObject(objectId);
    if (kind == ObjectKind::None) {
        return kAudioHardwareBadObjectError;
    }
    property = FindProperty(kind, address->mSelector);
    return property != nullptr ? kAudioHardwareNoError : kAudioHardwareUnknownPropertyError;
}

uint32_t DataSize(ObjectKind kind, const AudioObjectPropertyAddress& address, const Property& property) {
    if (kind == ObjectKind::Device && address.mSelector == kAudioObjectPropertyOwnedObjects) {
        return DeviceOwnedObjects(address.mScope).count * sizeof(AudioObjectID);
    }
    if (kind == ObjectKind::Device && address.mSelector == kAudioDevicePropertyStreams) {
        return DeviceStreams(address.mScope).count * sizeof(AudioObjectID);
    }
    return property.size;
}

// Where GetPropertyData puts its answer: single values need room for the whole value, lists hand
// back as many whole entries as fit.
class Reply {
public:
    Reply(uint32_t capacity, uint32_t* outSize, void* outData) : mCapacity(capacity), mOutSize(outSize), mOut(outData) {}

    template <typename T> OSStatus Value(const T& value) {
        if (mCapacity < sizeof(T)) {
            return kAudioHardwareBadPropertySizeError;
        }
        std::memcpy(mOut, &value, sizeof(T));
        *mOutSize = sizeof(T);
        return kAudioHardwareNoError;
    }

    template <typename T> OSStatus List(const T* items, uint32_t count) {
        const uint32_t fitting = count < mCapacity / sizeof(T) ? count : uint32_t(mCapacity / sizeof(T));
        if (fitting != 0) {
            std::memcpy(mOut, items, fitting * sizeof(T));
        }
        *mOutSize = fitting * uint32_t(sizeof(T));
        return kAudioHardwareNoError;
    }

    OSStatus Objects(ObjectList list) { return list.count == 0 ? Empty() : List(list.ids, list.count); }

    OSStatus Empty() {
        *mOutSize = 0;
        return kAudioHardwareNoError;
    }

    // A new value handed to the caller; nothing is created when it would not fit.
    template <typename Make> OSStatus NewReference(Make make) {
        if (mCapacity < sizeof(SvTypeRef)) {
            return kAudioHardwareBadPropertySizeError;
        }
        return Value(make());
    }

    // In-place conversions read their input where the answer goes.
    bool ReadInput(float& value) const {
        if (mCapacity < sizeof(float)) {
            return false;
        }
        std::memcpy(&value, mOut, sizeof(float));
        return true;
    }

private:
    uint32_t mCapacity;
    uint32_t* mOutSize;
    void* mOut;
};

template <typename T> T LockedRead(T DriverState::* field) {
    DriverState& state = State();
    std::lock_guard<std::mutex> lock(state.stateMutex);
    return state.*field;
}

AudioStreamBasicDescription CurrentFormat() { return LockedRead(&DriverState::currentFormat); }

std::string PlugInFolder() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&Sonvale_Create), &info) == 0 || info.dli_fname == nullptr) {
        return {};
    }
    std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

OSStatus GetIcon(Reply& reply) {
    const std::string folder = PlugInFolder();
    if (folder.empty()) {
        return kAudioHardwareUnspecifiedError;
    }
    const std::string icon = folder + "/" SONVALE_RESOURCE_FOLDER "/" SONVALE_ICON_RESOURCE;
    if (access(icon.c_str(), R_OK) != 0) {
        return kAudioHardwareUnspecifiedError;
    }
    return reply.NewReference([&] { return URLCreateWithPath(icon.c_str()); });
}

OSStatus GetPlugInProperty(const AudioObjectPropertyAddress& address, uint32_t qualifierSize, const void* qualifier,
                           Reply& reply) {
    switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
        return reply.Value<uint32_t>(kAudioObjectClassID);
    case kAudioObjectPropertyClass:
        return reply.Value<uint32_t>(kAudioPlugInClassID);
    case kAudioObjectPropertyOwner:
        return reply.Value<AudioObjectID>(0);
    case kAudioObjectPropertyManufacturer:
        return reply.Value(ConstantString("Dravlen Lighting "));
    case kAudioObjectPropertyOwnedObjects:
    case kAudioPlugInPropertyDeviceList:
        return reply.Objects(PlugInDevices());
    case kAudioPlugInPropertyTranslateUIDToDevice: {
        if (qualifierSize != sizeof(SvStringRef) || qualifier == nullptr) {
            return kAudioHardwareBadPropertySizeError;
        }
        SvStringRef uid = nullptr;
        std::memcpy(&uid, qualifier, sizeof uid);
        return reply.Value<AudioObjectID>(SvStringEqualsCString(uid, SONVALE_DEVICE_UID) ? kObjectDevice : 0);
    }
    case kAudioPlugInPropertyResourceBundle:
        return reply.Value(ConstantString(""));
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus GetDeviceProperty(const AudioObjectPropertyAddress& address, Reply& reply) {
    static constexpr AudioServerPlugInCustomPropertyInfo kCustomProperties[] = {
        {kSonvalePropertyClientList, kAudioServerPlugInCustomPropertyDataTypeCFPropertyList,
         kAudioServerPlugInCustomPropertyDataTypeNone},
        {kSonvalePropertyCaptureFilter, kAudioServerPlugInCustomPropertyDataTypeCFString,
         kAudioServerPlugInCustomPropertyDataTypeNone},
        {kSonvalePropertyDriverVersion, kAudioServerPlugInCustomPropertyDataTypeCFString,
         kAudioServerPlugInCustomPropertyDataTypeNone},
    };
    static constexpr AudioValueRange kRates[] = {
        {44100.0, 44100.0}, {48000.0, 48000.0}, {88200.0, 88200.0}, {96000.0, 96000.0}};
    static constexpr AudioObjectID kRelatedDevices[] = {kObjectDevice};
    const bool outputScope = address.mScope == kAudioObjectPropertyScopeOutput;

    switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
        return reply.Value<uint32_t>(kAudioObjectClassID);
    case kAudioObjectPropertyClass:
        return reply.Value<uint32_t>(kAudioDeviceClassID);
    case kAudioObjectPropertyOwner:
        return reply.Value<AudioObjectID>(kObjectPlugIn);
    case kAudioObjectPropertyManufacturer:
        return reply.Value(ConstantString("Dravlen Lighting"));
    case kAudioObjectPropertyName:
        return reply.Value(ConstantString(SONVALE_DEVICE_NAME));
    case kAudioObjectPropertyOwnedObjects:
        return reply.Objects(DeviceOwnedObjects(address.mScope));
    case kAudioObjectPropertyCustomPropertyInfoList:
        return reply.List(kCustomProperties, 3);
    case kAudioDevicePropertyDeviceUID:
        return reply.Value(ConstantString(SONVALE_DEVICE_UID));
    case kAudioDevicePropertyModelUID:
        return reply.Value(ConstantString(SONVALE_DEVICE_MODEL_UID));
    case kAudioDevicePropertyTransportType:
        return reply.Value<uint32_t>(kAudioDeviceTransportTypeVirtual);
    case kAudioDevicePropertyRelatedDevices:
        return reply.List(kRelatedDevices, 1);
    case kAudioDevicePropertyClockDomain:
        return reply.Value<uint32_t>(0);
    case kAudioDevicePropertyDeviceIsAlive:
        return reply.Value<uint32_t>(1);
    case kAudioDevicePropertyDeviceIsRunning:
        return reply.Value<uint32_t>(LockedRead(&DriverState::ioRunningCount) > 0 ? 1 : 0);
    case kAudioDevicePropertyDeviceCanBeDefaultDevice:
        return reply.Value<uint32_t>(outputScope && LockedRead(&DriverState::inputMasterMute) == 0 ? 1 : 0);
    case kAudioDevicePropertyDeviceCanBeDefaultSystemDevice:
        return reply.Value<uint32_t>(0);
    case kAudioDevicePropertyLatency:
        return reply.Value<uint32_t>(outputScope ? 512 : 0);
    case kAudioDevicePropertyStreams:
        return reply.Objects(DeviceStreams(address.mScope));
    case kAudioObjectPropertyControlList:
        return reply.Objects(DeviceControls());
    case kAudioDevicePropertySafetyOffset:
        return reply.Value<uint32_t>(0);
    case kAudioDevicePropertyNominalSampleRate:
        return reply.Value<double>(CurrentFormat().mSampleRate);
    case kAudioDevicePropertyAvailableNominalSampleRates:
        return reply.List(kRates, 4);
    case kAudioDevicePropertyIcon:
        return GetIcon(reply);
    case kAudioDevicePropertyIsHidden:
        return reply.Value<uint32_t>(0);
    case kAudioDevicePropertyPreferredChannelsForStereo: {
        const uint32_t channels[2] = {1, 2};
        return reply.Value(channels);
    }
    case kAudioDevicePropertyPreferredChannelLayout: {
        AudioChannelLayout layout{};
        layout.mChannelLayoutTag = kAudioChannelLayoutTag_UseChannelDescriptions;
        layout.mNumberChannelDescriptions = 2;
        layout.mChannelDescriptions[0].mChannelLabel = kAudioChannelLabel_Left;
        layout.mChannelDescriptions[1].mChannelLabel = kAudioChannelLabel_Right;
        return reply.Value(layout);
    }
    case kAudioDevicePropertyZeroTimeStampPeriod:
        return reply.Value<uint32_t>(kZeroTimeStampPeriod);
    case kSonvalePropertyClientList:
        return reply.NewReference(CopyClientProcessIds);
    case kSonvalePropertyDriverVersion:
        return reply.NewReference([] { return SvStringCreate(SONVALE_DRIVER_VERSION); });
    case kSonvalePropertyCaptureFilter:
        return reply.NewReference(CopyCaptureBundleId);
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus GetStreamProperty(AudioObjectID streamId, const AudioObjectPropertyAddress& address, Reply& reply) {
    const bool input = streamId != kObjectOutputStream;
    switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
        return reply.Value<uint32_t>(kAudioObjectClassID);
    case kAudioObjectPropertyClass:
        return reply.Value<uint32_t>(kAudioStreamClassID);
    case kAudioObjectPropertyOwner:
        return reply.Value<AudioObjectID>(kObjectDevice);
    case kAudioObjectPropertyOwnedObjects:
        return reply.Empty();
    case kAudioStreamPropertyIsActive:
        return reply.Value<uint32_t>(input ? LockedRead(&DriverState::inputStreamsActive)
                                           : LockedRead(&DriverState::outputStreamActive));
    case kAudioStreamPropertyDirection:
        return reply.Value<uint32_t>(input ? 1 : 0);
    case kAudioStreamPropertyTerminalType:
        return reply.Value<uint32_t>(kAudioStreamTerminalTypeDigitalAudioInterface);
    case kAudioStreamPropertyStartingChannel:
        return reply.Value<uint32_t>(streamId == kObjectAppInputStream ? 3 : 1);
    case kAudioStreamPropertyLatency:
        return reply.Value<uint32_t>(0);
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat:
        return reply.Value(CurrentFormat());
    case kAudioStreamPropertyAvailableVirtualFormats:
    case kAudioStreamPropertyAvailablePhysicalFormats: {
        AudioStreamRangedDescription formats[SONVALE_FORMAT_COUNT];
        for (uint32_t i = 0; i < SONVALE_FORMAT_COUNT; ++i) {
            formats[i].mFormat = gSupportedFormat[i];
            formats[i].mSampleRateRange = {gSupportedFormat[i].mSampleRate, gSupportedFormat[i].mSampleRate};
        }
        return reply.List(formats, SONVALE_FORMAT_COUNT);
    }
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

OSStatus GetControlProperty(AudioObjectID controlId, ObjectKind kind, const AudioObjectPropertyAddress& address,
                            Reply& reply) {
    const bool mute = kind == ObjectKind::MuteControl;
    switch (address.mSelector) {
    case kAudioObjectPropertyBaseClass:
        return reply.Value<uint32_t>(mute ? kAudioBooleanControlClassID : kAudioLevelControlClassID);
    case kAudioObjectPropertyClass:
        return reply.Value<uint32_t>(mute ? kAudioMuteControlClassID : kAudioVolumeControlClassID);
    case kAudioObjectPropertyOwner:
        return reply.Value<AudioObjectID>(kObjectDevice);
    case kAudioObjectPropertyOwnedObjects:
        return reply.Empty();
    case kAudioControlPropertyElement:
        return reply.Value<uint32_t>(GetControlElement(controlId));
    case kAudioControlPropertyScope:
        return reply.Value<uint32_t>(GetControlScope(controlId));
    default:
        break;
    }
    DriverState& state = State();
    if (mute) {
        // The mute table holds only the value beyond the common selectors.
        std::lock_guard<std::mutex> lock(state.stateMutex);
        return reply.Value<uint32_t>(GetControlState(controlId));
    }
    switch (address.mSelector) {
    case kAudioLevelControlPropertyScalarValue: {
        std::unique_lock<std::mutex> lock(state.stateMutex);
        const float scalar = VolumeSlot(controlId);
        lock.unlock();
        return reply.Value<float>(scalar);
    }
    case kAudioLevelControlPropertyDecibelValue: {
        std::unique_lock<std::mutex> lock(state.stateMutex);
        const float scalar = VolumeSlot(controlId);
        lock.unlock();
        return reply.Value<float>(ScalarToDecibels(scalar));
    }
    case kAudioLevelControlPropertyDecibelRange:
        return reply.Value(AudioValueRange{kMinimumDecibels, kMaximumDecibels});
    case kAudioLevelControlPropertyConvertScalarToDecibels:
    case kAudioLevelControlPropertyConvertDecibelsToScalar: {
        float input = 0.0f;
        if (!reply.ReadInput(input)) {
            return kAudioHardwareBadPropertySizeError;
        }
        const bool toDecibels = address.mSelector == kAudioLevelControlPropertyConvertScalarToDecibels;
        return reply.Value<float>(toDecibels ? ScalarToDecibels(ClampScalar(input)) : DecibelsToScalar(input));
    }
    default:
        return kAudioHardwareUnknownPropertyError;
    }
}

void NotifyHost(AudioObjectID objectId, uint32_t count, const AudioObjectPropertyAddress* addresses) {
    AudioServerPlugInHostRef host = State().host.load();
    if (host != nullptr && host->PropertiesChanged != nullptr) {
        host->PropertiesChanged(host, objectId, count, addresses);
    }
}

const AudioStreamBasicDescription* FindFormatEntry(const AudioStreamBasicDescription& format) {
    for (const AudioStreamBasicDescription& entry : gSupportedFormat) {
        if (std::memcmp(&entry, &format, sizeof format) == 0) {
            return &entry;
        }
    }
    return nullptr;
}

OSStatus SetNominalSampleRate(uint32_t dataSize, const void* data) {
    if (dataSize != sizeof(double)) {
        return kAudioHardwareBadPropertySizeError;
    }
    double rate = 0.0;
    std::memcpy(&rate, data, sizeof rate);
    if (rate != 44100.0 && rate != 48000.0 && rate != 88200.0 && rate != 96000.0) {
        return kAudioHardwareIllegalOperationError;
    }
    AudioStreamBasicDescription format = CurrentFormat();
    if (format.mSampleRate == rate) {
        return kAudioHardwareNoError;
    }
    format.mSampleRate = rate;
    RequestFormatChange(FindFormatEntry(format));
    return kAudioHardwareNoError;
}

OSStatus SetStreamFormat(uint32_t dataSize, const void* data) {
    if (dataSize != sizeof(AudioStreamBasicDescription)) {
        return kAudioHardwareBadPropertySizeError;
    }
    AudioStreamBasicDescription format;
    std::memcpy(&format, data, sizeof format);
    const AudioStreamBasicDescription* entry = FindFormatEntry(format);
    if (entry == nullptr) {
        return kAudioDeviceUnsupportedFormatError;
    }
    const AudioStreamBasicDescription current = CurrentFormat();
    if (std::memcmp(entry, &current, sizeof current) != 0) {
        RequestFormatChange(entry);
    }
    return kAudioHardwareNoError;
}

OSStatus SetCaptureFilter(uint32_t dataSize, const void* data) {
    if (dataSize != sizeof(SvStringRef)) {
        return kAudioHardwareBadPropertySizeError;
    }
    SvStringRef bundleId = nullptr;
    std::memcpy(&bundleId, data, sizeof bundleId);
    if (SvGetKind(bundleId) != SvKindString) {
        return kAudioHardwareIllegalOperationError;
    }
    SetCaptureBundleId(bundleId);
    return kAudioHardwareNoError;
}

OSStatus SetStreamActive(AudioObjectID streamId, uint32_t dataSize, const void* data) {
    if (dataSize != sizeof(uint32_t)) {
        return kAudioHardwareBadPropertySizeError;
    }
    uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    DriverState& state = State();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(state.stateMutex);
        uint8_t& flag = streamId == kObjectOutputStream ? state.outputStreamActive : state.inputStreamsActive;
        const uint8_t wanted = value != 0 ? 1 : 0;
        changed = flag != wanted;
        flag = wanted;
    }
    if (changed) {
        const AudioObjectPropertyAddress address = {kAudioStreamPropertyIsActive, kAudioObjectPropertyScopeGlobal,
                                                    kAudioObjectPropertyElementMain};
        NotifyHost(streamId, 1, &address);
    }
    return kAudioHardwareNoError;
}

uint8_t InputMuteMask(const DriverState& state) {
    uint8_t mask = 0;
    for (int i = 0; i < 8; ++i) {
        mask |= uint8_t((state.inputMutes[i] != 0 ? 1 : 0) << i);
    }
    return mask;
}

OSStatus SetMute(AudioObjectID controlId, const AudioObjectPropertyAddress& address, uint32_t dataSize,
                 const void* data) {
    if (address.mSelector != kAudioBooleanControlPropertyValue) {
        return kAudioHardwareUnknownPropertyError;
    }
    if (dataSize != sizeof(uint32_t)) {
        return kAudioHardwareBadPropertySizeError;
    }
    uint32_t value = 0;
    std::memcpy(&value, data, sizeof value);
    const uint8_t wanted = value != 0 ? 1 : 0;
    DriverState& state = State();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(state.stateMutex);
        const bool locked = controlId == kObjectInputMasterMute && InputMuteMask(state) != SONVALE_INPUT_MUTE_UNLOCK_PATTERN;
        if (GetControlState(controlId) != wanted && !locked) {
            SetControlState(controlId, wanted);
            changed = true;
        }
    }
    if (changed) {
        const AudioObjectPropertyAddress changedAddress = {kAudioBooleanControlPropertyValue,
                                                           GetControlScope(controlId), GetControlElement(controlId)};
        NotifyHost(controlId, 1, &changedAddress);
    }
    return kAudioHardwareNoError;
}

OSStatus SetVolume(AudioObjectID controlId, const AudioObjectPropertyAddress& address, uint32_t dataSize,
                   const void* data) {
    if (address.mSelector != kAudioLevelControlPropertyScalarValue &&
        address.mSelector != kAudioLevelControlPropertyDecibelValue) {
        return kAudioHardwareUnknownPropertyError;
    }
    if (dataSize != sizeof(float)) {
        return kAudioHardwareBadPropertySizeError;
    }
    float value = 0.0f;
    std::memcpy(&value, data, sizeof value);
    const float scalar =
        address.mSelector == kAudioLevelControlPropertyScalarValue ? ClampScalar(value) : DecibelsToScalar(value);
    DriverState& state = State();
    bool changed = false;
    {
        std::lock_guard<std::mutex> lock(state.stateMutex);
        float& stored = VolumeSlot(controlId);
        if (!(stored == scalar)) { // also when either is not a number
            stored = scalar;
            changed = true;
        }
    }
    if (changed) {
        const AudioObjectPropertyElement element = GetControlElement(controlId);
        const AudioObjectPropertyAddress addresses[2] = {
            {kAudioLevelControlPropertyScalarValue, kAudioObjectPropertyScopeOutput, element},
            {kAudioLevelControlPropertyDecibelValue, kAudioObjectPropertyScopeOutput, element}};
        NotifyHost(controlId, 2, addresses);
    }
    return kAudioHardwareNoError;
}

} // namespace

Boolean HasProperty(AudioServerPlugInDriverRef driver, AudioObjectID objectId, pid_t,
                    const AudioObjectPropertyAddress* address) {
    ObjectKind kind = ObjectKind::None;
    const Property* property = nullptr;
    if (Check(driver, objectId, true, address, kind, property) != kAudioHardwareNoError) {
        return 0;
    }
    return Answers(objectId, kind, *address) ? 1 : 0;
}

OSStatus IsPropertySettable(AudioServerPlugInDriverRef driver, AudioObjectID objectId, pid_t,
                            const AudioObjectPropertyAddress* address, Boolean* outIsSettable) {
    ObjectKind kind = ObjectKind::None;
    const Property* property = nullptr;
    const OSStatus status = Check(driver, objectId, outIsSettable != nullptr, address, kind, property);
    if (status != kAudioHardwareNoError) {
        return status;
    }
    *outIsSettable = property->settable ? 1 : 0;
    return kAudioHardwareNoError;
}

OSStatus GetPropertyDataSize(AudioServerPlugInDriverRef driver, AudioObjectID objectId, pid_t,
                             const AudioObjectPropertyAddress* address, uint32_t, const void*, uint32_t* outDataSize) {
    ObjectKind kind = ObjectKind::None;
    const Property* property = nullptr;
    const OSStatus status = Check(driver, objectId, outDataSize != nullptr, address, kind, property);
    if (status != kAudioHardwareNoError) {
        return status;
    }
    *outDataSize = DataSize(kind, *address, *property);
    return kAudioHardwareNoError;
}

OSStatus GetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectId, pid_t,
                         const AudioObjectPropertyAddress* address, uint32_t qualifierSize, const void* qualifier,
                         uint32_t dataSize, uint32_t* outDataSize, void* outData) {
    ObjectKind kind = ObjectKind::None;
    const Property* property = nullptr;
    const OSStatus status =
        Check(driver, objectId, outDataSize != nullptr && outData != nullptr, address, kind, property);
    if (status != kAudioHardwareNoError) {
        return status;
    }
    Reply reply(dataSize, outDataSize, outData);
    switch (kind) {
    case ObjectKind::PlugIn:
        return GetPlugInProperty(*address, qualifierSize, qualifier, reply);
    case ObjectKind::Device:
        return GetDeviceProperty(*address, reply);
    case ObjectKind::Stream:
        return GetStreamProperty(objectId, *address, reply);
    default:
        return GetControlProperty(objectId, kind, *address, reply);
    }
}

OSStatus SetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectId, pid_t,
                         const AudioObjectPropertyAddress* address, uint32_t, const void*, uint32_t dataSize,
                         const void* data) {
    ObjectKind kind = ObjectKind::None;
    const Property* property = nullptr;
    const OSStatus status = Check(driver, objectId, true, address, kind, property);
    if (status != kAudioHardwareNoError) {
        return status;
    }
    if (kind == ObjectKind::Device && address->mSelector == kAudioDevicePropertyDeviceCanBeDefaultDevice) {
        return kAudioHardwareNoError;
    }
    if (!property->settable || kind == ObjectKind::PlugIn) {
        return kAudioHardwareUnknownPropertyError;
    }
    if (data == nullptr && dataSize != 0) {
        return kAudioHardwareIllegalOperationError;
    }
    switch (address->mSelector) {
    case kAudioDevicePropertyNominalSampleRate:
        return SetNominalSampleRate(dataSize, data);
    case kSonvalePropertyCaptureFilter:
        return SetCaptureFilter(dataSize, data);
    case kAudioStreamPropertyIsActive:
        return SetStreamActive(objectId, dataSize, data);
    case kAudioStreamPropertyVirtualFormat:
    case kAudioStreamPropertyPhysicalFormat:
        return SetStreamFormat(dataSize, data);
    default:
        break;
    }
    return kind == ObjectKind::MuteControl ? SetMute(objectId, *address, dataSize, data)
                                           : SetVolume(objectId, *address, dataSize, data);
}

} // namespace Sonvale
