// The operations of the driver interface table, grouped by the file that implements them.
#pragma once

#include "Sonvale/SonvaleAudioTypes.h"

namespace Sonvale {

// Entry and life cycle (Driver.cpp).
HRESULT QueryInterface(void* driver, SvUUIDBytes interfaceId, void** outInterface);
ULONG AddRef(void* driver);
ULONG Release(void* driver);
OSStatus Initialize(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host);
OSStatus CreateDevice(AudioServerPlugInDriverRef driver, const void* description,
                      const AudioServerPlugInClientInfo* clientInfo, AudioObjectID* outDeviceId);
OSStatus DestroyDevice(AudioServerPlugInDriverRef driver, AudioObjectID deviceId);
OSStatus PerformDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint64_t action,
                                          void* changeInfo);
OSStatus AbortDeviceConfigurationChange(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint64_t action,
                                        void* changeInfo);

// Device clients (ClientList.cpp).
OSStatus AddDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID deviceId,
                         const AudioServerPlugInClientInfo* clientInfo);
OSStatus RemoveDeviceClient(AudioServerPlugInDriverRef driver, AudioObjectID deviceId,
                            const AudioServerPlugInClientInfo* clientInfo);

// Properties (PropertyOperations.cpp).
Boolean HasProperty(AudioServerPlugInDriverRef driver, AudioObjectID objectId, pid_t clientProcessId,
                    const AudioObjectPropertyAddress* address);
OSStatus IsPropertySettable(AudioServerPlugInDriverRef driver, AudioObjectID objectId, pid_t clientProcessId,
                            const AudioObjectPropertyAddress* address, Boolean* outIsSettable);
OSStatus GetPropertyDataSize(AudioServerPlugInDriverRef driver, AudioObjectID objectId, pid_t clientProcessId,
                             const AudioObjectPropertyAddress* address, uint32_t qualifierSize, const void* qualifier,
                             uint32_t* outDataSize);
OSStatus GetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectId, pid_t clientProcessId,
                         const AudioObjectPropertyAddress* address, uint32_t qualifierSize, const void* qualifier,
                         uint32_t dataSize, uint32_t* outDataSize, void* outData);
OSStatus SetPropertyData(AudioServerPlugInDriverRef driver, AudioObjectID objectId, pid_t clientProcessId,
                         const AudioObjectPropertyAddress* address, uint32_t qualifierSize, const void* qualifier,
                         uint32_t dataSize, const void* data);

// IO (IOOperations.cpp).
OSStatus StartIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t clientId);
OSStatus StopIO(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t clientId);
OSStatus GetZeroTimeStamp(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t clientId,
                          double* outSampleTime, uint64_t* outHostTime, uint64_t* outSeed);
OSStatus WillDoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t clientId,
                           uint32_t operationId, Boolean* outWillDo, Boolean* outWillDoInPlace);
OSStatus BeginIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t clientId,
                          uint32_t operationId, uint32_t frameCount, const AudioServerPlugInIOCycleInfo* cycleInfo);
OSStatus DoIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, AudioObjectID streamId,
                       uint32_t clientId, uint32_t operationId, uint32_t frameCount,
                       const AudioServerPlugInIOCycleInfo* cycleInfo, void* mainBuffer, void* secondaryBuffer);
OSStatus EndIOOperation(AudioServerPlugInDriverRef driver, AudioObjectID deviceId, uint32_t clientId,
                        uint32_t operationId, uint32_t frameCount, const AudioServerPlugInIOCycleInfo* cycleInfo);

// Asks the host, from the global queue, to make a format-table entry current.
void RequestFormatChange(const AudioStreamBasicDescription* entry);

} // namespace Sonvale
