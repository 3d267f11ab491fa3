// The one process-wide state record of the plug-in, the fixed object tree and its lookups.
#pragma once

#include "Sonvale/AudioRingBuffer.h"
#include "Sonvale/CaptureClientIds.h"
#include "Sonvale/Sonvale.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

namespace Sonvale {

// One recorded device client; the record owns a reference to the bundle identifier.
struct ClientRecord {
    uint32_t clientId;
    int32_t processId;
    SvStringRef bundleId;
};

struct DriverState {
    // Guarded by stateMutex.
    uint32_t referenceCount = 0;
    AudioStreamBasicDescription currentFormat = gSupportedFormat[1];
    uint64_t ioRunningCount = 0;
    uint8_t inputMasterMute = 1;
    uint8_t inputMutes[8] = {};
    float outputVolumes[8] = {};
    float outputMasterVolume = 0.0f;
    uint8_t outputMutes[8] = {};
    uint8_t inputStreamsActive = 1;
    uint8_t outputStreamActive = 1;

    // Written under stateMutex, read lock-free by GetZeroTimeStamp and the IO thread.
    std::atomic<double> hostTicksPerFrame{0.0};
    std::atomic<uint32_t> bytesPerFrame{gSupportedFormat[1].mBytesPerFrame};
    std::atomic<uint8_t> outputMasterMute{0};

    std::atomic<AudioServerPlugInHostRef> host{nullptr};

    // Guarded by clientsMutex: the recorded clients and the captured application.
    std::vector<ClientRecord> clientList;
    SvStringRef captureBundleId = nullptr;
    // Rebuilt under clientsMutex, read by the IO thread without a lock.
    CaptureClientIds captureClientIds;

    // The clock of GetZeroTimeStamp: reset by the first StartIO, advanced under timeStampMutex.
    std::atomic<uint64_t> zeroTimeStampCount{0};
    std::atomic<uint64_t> anchorHostTime{0};

    AudioRingBuffer mixRing = {};
    AudioRingBuffer appRing = {};

    std::mutex stateMutex;
    std::mutex timeStampMutex;
    std::mutex clientsMutex;

    ~DriverState();
};

DriverState& State();

// The driver reference handed to hosts and the check every operation makes against it.
AudioServerPlugInDriverRef DriverReference();
inline bool IsOurDriver(const void* driver) { return driver == static_cast<const void*>(DriverReference()); }

// The clock period and ring length in frames.
constexpr uint32_t kZeroTimeStampPeriod = 2048;
constexpr uint32_t kRingFrames = 2048;

enum class ObjectKind { None, PlugIn, Device, Stream, MuteControl, VolumeControl };
ObjectKind KindOfObject(AudioObjectID objectId);

AudioObjectPropertyScope GetControlScope(AudioObjectID objectId);
AudioObjectPropertyElement GetControlElement(AudioObjectID objectId);
// The state byte of a mute control (object 5, 6-13, 23-30; any other id: the output master mute).
uint8_t GetControlState(AudioObjectID objectId);
void SetControlState(AudioObjectID objectId, uint8_t value);
// The stored scalar of a volume control (15-22, else the output master volume).
float& VolumeSlot(AudioObjectID objectId);

// The lists the objects report.
struct ObjectList {
    const AudioObjectID* ids;
    uint32_t count;
};
ObjectList DeviceOwnedObjects(AudioObjectPropertyScope scope);
ObjectList DeviceStreams(AudioObjectPropertyScope scope);
ObjectList DeviceControls();
ObjectList PlugInDevices();

} // namespace Sonvale
