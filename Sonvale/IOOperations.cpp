#include "Sonvale/DriverOperations.h"
#include "Sonvale/DriverState.h"
#include "Sonvale/HostClock.h"

#include <cstring>
#include <limits>

namespace Sonvale {
namespace {

bool IsOurDevice(AudioServerPlugInDriverRef driver, AudioObjectID deviceId) {
    return IsOurDriver(driver) && deviceId == kObjectDevice;
}

uint32_t ByteCount(uint32_t frameCount) {
    const uint64_t bytes = uint64_t(State().bytesPerFrame.load(std::memory_order_relaxed)) * frameCount;
    // Anything beyond 32 bits is larger than a ring and is refused by it.
    return bytes > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max() : uint32_t(bytes);
}

} // namespace

OSStatus StartIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t) {
    if (!IsOurDevice(driver, deviceId)) {
        return kAudioHardwareBadObjectError;
    }
    DriverState& state = State();
    std::lock_guard<std::mutex> lock(state.stateMutex);
    if (state.ioRunningCount == std::numeric_limits<uint64_t>::max()) {
        return kAudioHardwareIllegalOperationError;
    }
    if (state.ioRunningCount == 0) {
        state.ioRunningCount = 1;
        state.zeroTimeStampCount.store(0);
        state.anchorHostTime.store(HostTimeNow());
        const uint32_t ringBytes = state.currentFormat.mBytesPerFrame * kRingFrames;
        AudioRingBufferInit(&state.mixRing, ringBytes);
        AudioRingBufferInit(&state.appRing, ringBytes);
    } else {
        ++state.ioRunningCount;
    }
    return kAudioHardwareNoError;
}

OSStatus StopIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t) {
    if (!IsOurDevice(driver, deviceId)) {
        return kAudioHardwareBadObjectError;
    }
    DriverState& state = State();
    std::lock_guard<std::mutex> lock(state.stateMutex);
    if (state.ioRunningCount == 0) {
        return kAudioHardwareIllegalOperationError;
    }
    if (state.ioRunningCount == 1) {
        state.ioRunningCount = 0;
        AudioRingBufferReset(&state.mixRing);
        AudioRingBufferReset(&state.appRing);
    } else {
        --state.ioRunningCount;
    }
    return kAudioHardwareNoError;
}

OSStatus GetZeroTimeStamp(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t, double* outSampleTime,
                          uint64_t* outHostTime, uint64_t* outSeed) {
    if (!IsOurDevice(driver, deviceId)) {
        return kAudioHardwareBadObjectError;
    }
    DriverState& state = State();
    std::lock_guard<std::mutex> lock(state.timeStampMutex);
    const uint64_t now = HostTimeNow();
    const double period = state.hostTicksPerFrame.load() * kZeroTimeStampPeriod;
    const uint64_t anchor = state.anchorHostTime.load();
    uint64_t count = state.zeroTimeStampCount.load();
    if (anchor + uint64_t(double(count + 1) * period) <= now) {
        ++count;
        state.zeroTimeStampCount.store(count);
    }
    if (outSampleTime != nullptr) {
        *outSampleTime = double(count * kZeroTimeStampPeriod);
    }
    if (outHostTime != nullptr) {
        *outHostTime = uint64_t(double(anchor) + double(count) * period);
    }
    if (outSeed != nullptr) {
        *outSeed = 1;
    }
    return kAudioHardwareNoError;
}

OSStatus WillDoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t, uint32_t operationId,
                           Boolean* outWillDo, Boolean* outWillDoInPlace) {
    if (!IsOurDevice(driver, deviceId)) {
        return kAudioHardwareBadObjectError;
    }
    const bool willDo = operationId == kAudioServerPlugInIOOperationReadInput ||
                        operationId == kAudioServerPlugInIOOperationProcessOutput ||
                        operationId == kAudioServerPlugInIOOperationWriteMix;
    if (outWillDo != nullptr) {
        *outWillDo = willDo ? 1 : 0;
    }
    if (outWillDoInPlace != nullptr) {
        *outWillDoInPlace = 1;
    }
    return kAudioHardwareNoError;
}

OSStatus BeginIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t, uint32_t, uint32_t,
                          const AudioServerPlugInIOCycleInfo*) {
    return IsOurDevice(driver, deviceId) ? kAudioHardwareNoError : kAudioHardwareBadObjectError;
}

OSStatus EndIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t, uint32_t, uint32_t,
                        const AudioServerPlugInIOCycleInfo*) {
    return IsOurDevice(driver, deviceId) ? kAudioHardwareNoError : kAudioHardwareBadObjectError;
}

OSStatus DoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, AudioObjectID streamId,
                       uint32_t clientId, uint32_t operationId, uint32_t frameCount,
                       const AudioServerPlugInIOCycleInfo*, void* mainBuffer, void*) {
    if (!IsOurDevice(driver, deviceId) ||
        (streamId != kObjectAppInputStream && streamId != kObjectMixInputStream && streamId != kObjectOutputStream)) {
        return kAudioHardwareBadObjectError;
    }
    DriverState& state = State();
    const uint32_t bytes = ByteCount(frameCount);
    switch (operationId) {
    case kAudioServerPlugInIOOperationProcessOutput:
        state.captureClientIds.IfContains(clientId,
                                          [&] { AudioRingBufferWrite(&state.appRing, mainBuffer, bytes); });
        break;
    case kAudioServerPlugInIOOperationWriteMix:
        AudioRingBufferWrite(&state.mixRing, mainBuffer, bytes);
        break;
    case kAudioServerPlugInIOOperationReadInput: {
        AudioRingBuffer* ring = streamId == kObjectMixInputStream ? &state.mixRing : &state.appRing;
        if (state.outputMasterMute.load(std::memory_order_relaxed) == 0) {
            AudioRingBufferReadOrSilence(ring, mainBuffer, bytes);
        } else {
            std::memset(mainBuffer, 0, bytes);
        }
        break;
    }
    default:
        break;
    }
    return kAudioHardwareNoError;
}

} // namespace Sonvale
