#include "Sonvale/DriverState.h"

#include "Sonvale/SonvaleValue.h"

#include <cstdlib>

namespace {

constexpr AudioStreamBasicDescription Format(double rate, uint32_t channels) {
    return AudioStreamBasicDescription{rate,         kAudioFormatLinearPCM,
                                       kAudioFormatFlagIsFloat | kAudioFormatFlagIsPacked,
                                       4 * channels, 1, 4 * channels, channels, 32, 0};
}

#define SONVALE_RATE_ROW(rate) \
    Format(rate, 1), Format(rate, 2), Format(rate, 3), Format(rate, 4), Format(rate, 5), Format(rate, 6), \
        Format(rate, 7), Format(rate, 8)

} // namespace

extern "C" const AudioStreamBasicDescription gSupportedFormat[SONVALE_FORMAT_COUNT] = {
    SONVALE_RATE_ROW(44100.0), SONVALE_RATE_ROW(48000.0), SONVALE_RATE_ROW(88200.0), SONVALE_RATE_ROW(96000.0)};

namespace Sonvale {

DriverState::~DriverState() {
    for (const ClientRecord& record : clientList) {
        SvRelease(record.bundleId);
    }
    SvRelease(captureBundleId);
    std::free(mixRing.buffer);
    std::free(appRing.buffer);
}

DriverState& State() {
    static DriverState state;
    return state;
}

ObjectKind KindOfObject(AudioObjectID objectId) {
    switch (objectId) {
    case kObjectPlugIn:
        return ObjectKind::PlugIn;
    case kObjectDevice:
        return ObjectKind::Device;
    case kObjectAppInputStream:
    case kObjectMixInputStream:
    case kObjectOutputStream:
        return ObjectKind::Stream;
    case kObjectOutputMasterVolume:
        return ObjectKind::VolumeControl;
    default:
        break;
    }
    if (objectId >= kObjectOutputVolume1 && objectId <= kObjectOutputVolume8) {
        return ObjectKind::VolumeControl;
    }
    if (objectId >= kObjectInputMasterMute && objectId <= kObjectOutputMasterMute) {
        return ObjectKind::MuteControl;
    }
    return ObjectKind::None;
}

AudioObjectPropertyScope GetControlScope(AudioObjectID objectId) {
    if (objectId >= kObjectInputMasterMute && objectId <= kObjectInputMute8) {
        return kAudioObjectPropertyScopeInput;
    }
    if (objectId == kObjectOutputStream) {
        return kAudioObjectPropertyScopeGlobal;
    }
    return kAudioObjectPropertyScopeOutput;
}

AudioObjectPropertyElement GetControlElement(AudioObjectID objectId) {
    if (objectId >= kObjectInputMute1 && objectId <= kObjectInputMute8) {
        return objectId - kObjectInputMute1 + 1;
    }
    if (objectId >= kObjectOutputVolume1 && objectId <= kObjectOutputVolume8) {
        return objectId - kObjectOutputVolume1 + 1;
    }
    if (objectId >= kObjectOutputMute1 && objectId <= kObjectOutputMute8) {
        return objectId - kObjectOutputMute1 + 1;
    }
    return kAudioObjectPropertyElementMain;
}

uint8_t GetControlState(AudioObjectID objectId) {
    DriverState& state = State();
    if (objectId == kObjectInputMasterMute) {
        return state.inputMasterMute;
    }
    if (objectId >= kObjectInputMute1 && objectId <= kObjectInputMute8) {
        return state.inputMutes[objectId - kObjectInputMute1];
    }
    if (objectId >= kObjectOutputMute1 && objectId <= kObjectOutputMute8) {
        return state.outputMutes[objectId - kObjectOutputMute1];
    }
    return state.outputMasterMute.load(std::memory_order_relaxed);
}

void SetControlState(AudioObjectID objectId, uint8_t value) {
    DriverState& state = State();
    if (objectId == kObjectInputMasterMute) {
        state.inputMasterMute = value;
    } else if (objectId >= kObjectInputMute1 && objectId <= kObjectInputMute8) {
        state.inputMutes[objectId - kObjectInputMute1] = value;
    } else if (objectId >= kObjectOutputMute1 && objectId <= kObjectOutputMute8) {
        state.outputMutes[objectId - kObjectOutputMute1] = value;
    } else {
        state.outputMasterMute.store(value, std::memory_order_relaxed);
    }
}

float& VolumeSlot(AudioObjectID objectId) {
    DriverState& state = State();
    if (objectId >= kObjectOutputVolume1 && objectId <= kObjectOutputVolume8) {
        return state.outputVolumes[objectId - kObjectOutputVolume1];
    }
    return state.outputMasterVolume;
}

namespace {

constexpr AudioObjectID kOwnedGlobal[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                                          17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
constexpr AudioObjectID kOwnedInput[] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
constexpr AudioObjectID kOwnedOutput[] = {14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
constexpr AudioObjectID kControls[] = {5,  6,  7,  8,  9,  10, 11, 12, 13, 15, 16, 17, 18,
                                       19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30};
constexpr AudioObjectID kStreamsGlobal[] = {kObjectMixInputStream, kObjectOutputStream, kObjectAppInputStream};
constexpr AudioObjectID kStreamsInput[] = {kObjectMixInputStream, kObjectAppInputStream};
constexpr AudioObjectID kStreamsOutput[] = {kObjectOutputStream};
constexpr AudioObjectID kDevices[] = {kObjectDevice};

template <std::size_t N> constexpr ObjectList ListOf(const AudioObjectID (&ids)[N]) { return ObjectList{ids, N}; }

} // namespace

ObjectList DeviceOwnedObjects(AudioObjectPropertyScope scope) {
    switch (scope) {
    case kAudioObjectPropertyScopeGlobal:
        return ListOf(kOwnedGlobal);
    case kAudioObjectPropertyScopeInput:
        return ListOf(kOwnedInput);
    case kAudioObjectPropertyScopeOutput:
        return ListOf(kOwnedOutput);
    default:
        return ObjectList{nullptr, 0};
    }
}

ObjectList DeviceStreams(AudioObjectPropertyScope scope) {
    switch (scope) {
    case kAudioObjectPropertyScopeGlobal:
        return ListOf(kStreamsGlobal);
    case kAudioObjectPropertyScopeInput:
        return ListOf(kStreamsInput);
    case kAudioObjectPropertyScopeOutput:
        return ListOf(kStreamsOutput);
    default:
        return ObjectList{nullptr, 0};
    }
}

ObjectList DeviceControls() { return ListOf(kControls); }

ObjectList PlugInDevices() { return ListOf(kDevices); }

} // namespace Sonvale
