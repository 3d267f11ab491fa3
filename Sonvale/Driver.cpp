#include "Sonvale/DriverOperations.h"
#include "Sonvale/DriverState.h"
#include "Sonvale/GlobalQueue.h"
#include "Sonvale/HostClock.h"

#include <cstring>
#include <limits>

namespace Sonvale {
namespace {

AudioServerPlugInDriverInterface gDriverInterface = {
    nullptr,
    QueryInterface,
    AddRef,
    Release,
    Initialize,
    CreateDevice,
    DestroyDevice,
    AddDeviceClient,
    RemoveDeviceClient,
    PerformDeviceConfigurationChange,
    AbortDeviceConfigurationChange,
    HasProperty,
    IsPropertySettable,
    GetPropertyDataSize,
    GetPropertyData,
    SetPropertyData,
    StartIO,
    StopIO,
    GetZeroTimeStamp,
    WillDoIOOperation,
    BeginIOOperation,
    DoIOOperation,
    EndIOOperation,
};

AudioServerPlugInDriverInterface* gDriverInterfacePointer = &gDriverInterface;

bool SameUUID(const SvUUIDBytes& a, const SvUUIDBytes& b) { return std::memcmp(a.bytes, b.bytes, 16) == 0; }

} // namespace

AudioServerPlugInDriverRef DriverReference() { return &gDriverInterfacePointer; }

HRESULT QueryInterface(void* driver, SvUUIDBytes interfaceId, void** outInterface) {
    if (!IsOurDriver(driver)) {
        return kAudioHardwareBadObjectError;
    }
    if (outInterface == nullptr) {
        return kAudioHardwareIllegalOperationError;
    }
    if (!SameUUID(interfaceId, IUnknownUUID) && !SameUUID(interfaceId, kAudioServerPlugInDriverInterfaceUUID)) {
        return SONVALE_E_NOINTERFACE;
    }
    DriverState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.stateMutex);
        if (state.referenceCount < std::numeric_limits<uint32_t>::max()) {
            ++state.referenceCount;
        }
    }
    *outInterface = DriverReference();
    return kAudioHardwareNoError;
}

ULONG AddRef(void* driver) {
    if (!IsOurDriver(driver)) {
        return 0;
    }
    DriverState& state = State();
    std::lock_guard<std::mutex> lock(state.stateMutex);
    if (state.referenceCount < std::numeric_limits<uint32_t>::max()) {
        ++state.referenceCount;
    }
    return state.referenceCount;
}

ULONG Release(void* driver) {
    if (!IsOurDriver(driver)) {
        return 0;
    }
    DriverState& state = State();
    std::lock_guard<std::mutex> lock(state.stateMutex);
    if (state.referenceCount > 0) {
        --state.referenceCount;
    }
    return state.referenceCount;
}

OSStatus Initialize(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host) {
    if (!IsOurDriver(driver)) {
        return kAudioHardwareBadObjectError;
    }
    DriverState& state = State();
    state.host.store(host);
    std::lock_guard<std::mutex> lock(state.stateMutex);
    state.currentFormat = gSupportedFormat[1];
    state.bytesPerFrame.store(state.currentFormat.mBytesPerFrame);
    state.hostTicksPerFrame.store(HostTicksPerFrame(state.currentFormat.mSampleRate));
    return kAudioHardwareNoError;
}

OSStatus CreateDevice(AudioServerPlugInDriverRef, const void*, const AudioServerPlugInClientInfo*, AudioObjectID*) {
    return kAudioHardwareUnsupportedOperationError;
}

OSStatus DestroyDevice(AudioServerPlugInDriverRef, AudioObjectID) { return kAudioHardwareUnsupportedOperationError; }

OSStatus PerformDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint64_t action,
                                          void* changeInfo) {
    if (!IsOurDriver(driver) || deviceId != kObjectDevice || action != 0) {
        return kAudioHardwareBadObjectError;
    }
    // The change info is the format-table entry that RequestFormatChange handed the host.
    const auto* entry = static_cast<const AudioStreamBasicDescription*>(changeInfo);
    if (entry == nullptr) {
        return kAudioHardwareIllegalOperationError;
    }
    DriverState& state = State();
    std::lock_guard<std::mutex> lock(state.stateMutex);
    state.currentFormat = *entry;
    state.bytesPerFrame.store(entry->mBytesPerFrame);
    state.hostTicksPerFrame.store(HostTicksPerFrame(entry->mSampleRate));
    return kAudioHardwareNoError;
}

OSStatus AbortDeviceConfigurationChange(AudioServerPlugInDriverRef, AudioObjectID, uint64_t, void*) {
    return kAudioHardwareNoError;
}

void RequestFormatChange(const AudioStreamBasicDescription* entry) {
    PostToGlobalQueue([entry] {
        AudioServerPlugInHostRef host = State().host.load();
        if (host != nullptr && host->RequestDeviceConfigurationChange != nullptr) {
            host->RequestDeviceConfigurationChange(host, kObjectDevice, 0,
                                                   const_cast<AudioStreamBasicDescription*>(entry));
        }
    });
}

} // namespace Sonvale

extern "C" void* Sonvale_Create(const void* /*allocator*/, const SvUUIDBytes* requestedTypeUUID) {
    if (requestedTypeUUID == nullptr ||
        std::memcmp(requestedTypeUUID->bytes, kAudioServerPlugInTypeUUID.bytes, 16) != 0) {
        return nullptr;
    }
    return Sonvale::DriverReference();
}
