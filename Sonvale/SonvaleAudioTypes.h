/*
 * The layouts through which an audio server and the Sonvale plug-in talk: result codes, property
 * addresses, stream descriptions, channel layouts, client information and the two function tables
 * (the driver interface the plug-in publishes and the host interface the server hands it).
 *
 * Plain C so that a host written in any language can include it; every layout is fixed-size and
 * free of padding surprises (sizes are checked below).
 */
#ifndef SONVALE_AUDIO_TYPES_H
#define SONVALE_AUDIO_TYPES_H

#include <stdint.h>
#include <sys/types.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SONVALE_EXPORT __attribute__((visibility("default")))

typedef int32_t OSStatus;
typedef uint32_t AudioObjectID;
typedef uint32_t AudioClassID;
typedef uint32_t AudioObjectPropertySelector;
typedef uint32_t AudioObjectPropertyScope;
typedef uint32_t AudioObjectPropertyElement;
typedef uint8_t Boolean;
typedef int32_t HRESULT;
typedef uint32_t ULONG;

/* Four-character codes, most significant byte first: SONVALE_FOURCC('a','b','c','d'). */
#define SONVALE_FOURCC(a, b, c, d) \
    ((uint32_t)(uint8_t)(a) << 24 | (uint32_t)(uint8_t)(b) << 16 | (uint32_t)(uint8_t)(c) << 8 | (uint32_t)(uint8_t)(d))

/* Result codes. */
enum {
    kAudioHardwareNoError = 0,
    kAudioHardwareBadObjectError = (int32_t)SONVALE_FOURCC('!', 'o', 'b', 'j'),
    kAudioHardwareIllegalOperationError = (int32_t)SONVALE_FOURCC('n', 'o', 'p', 'e'),
    kAudioHardwareUnknownPropertyError = (int32_t)SONVALE_FOURCC('w', 'h', 'o', '?'),
    kAudioHardwareBadPropertySizeError = (int32_t)SONVALE_FOURCC('!', 's', 'i', 'z'),
    kAudioDeviceUnsupportedFormatError = (int32_t)SONVALE_FOURCC('!', 'd', 'a', 't'),
    kAudioHardwareUnsupportedOperationError = (int32_t)SONVALE_FOURCC('u', 'n', 'o', 'p'),
    kAudioHardwareUnspecifiedError = (int32_t)SONVALE_FOURCC('w', 'h', 'a', 't')
};
#define SONVALE_E_NOINTERFACE ((HRESULT)0x80000004)

/* Scopes and the main element. */
enum {
    kAudioObjectPropertyScopeGlobal = SONVALE_FOURCC('g', 'l', 'o', 'b'),
    kAudioObjectPropertyScopeInput = SONVALE_FOURCC('i', 'n', 'p', 't'),
    kAudioObjectPropertyScopeOutput = SONVALE_FOURCC('o', 'u', 't', 'p'),
    kAudioObjectPropertyElementMain = 0
};

/* IO operations the host may offer the plug-in. */
enum {
    kAudioServerPlugInIOOperationThread = SONVALE_FOURCC('t', 'h', 'r', 'd'),
    kAudioServerPlugInIOOperationCycle = SONVALE_FOURCC('c', 'y', 'c', 'l'),
    kAudioServerPlugInIOOperationReadInput = SONVALE_FOURCC('r', 'e', 'a', 'd'),
    kAudioServerPlugInIOOperationConvertInput = SONVALE_FOURCC('c', 'i', 'n', 'p'),
    kAudioServerPlugInIOOperationProcessInput = SONVALE_FOURCC('p', 'i', 'n', 'p'),
    kAudioServerPlugInIOOperationProcessOutput = SONVALE_FOURCC('p', 'o', 'u', 't'),
    kAudioServerPlugInIOOperationMixOutput = SONVALE_FOURCC('m', 'i', 'x', 'o'),
    kAudioServerPlugInIOOperationProcessMix = SONVALE_FOURCC('p', 'm', 'i', 'x'),
    kAudioServerPlugInIOOperationConvertMix = SONVALE_FOURCC('c', 'm', 'i', 'x'),
    kAudioServerPlugInIOOperationWriteMix = SONVALE_FOURCC('r', 'i', 't', 'e')
};

typedef struct AudioObjectPropertyAddress {
    AudioObjectPropertySelector mSelector;
    AudioObjectPropertyScope mScope;
    AudioObjectPropertyElement mElement;
} AudioObjectPropertyAddress;

typedef struct AudioStreamBasicDescription {
    double mSampleRate;
    uint32_t mFormatID;
    uint32_t mFormatFlags;
    uint32_t mBytesPerPacket;
    uint32_t mFramesPerPacket;
    uint32_t mBytesPerFrame;
    uint32_t mChannelsPerFrame;
    uint32_t mBitsPerChannel;
    uint32_t mReserved;
} AudioStreamBasicDescription;

enum {
    kAudioFormatLinearPCM = SONVALE_FOURCC('l', 'p', 'c', 'm'),
    kAudioFormatFlagIsFloat = 1u << 0,
    kAudioFormatFlagIsPacked = 1u << 3
};

typedef struct AudioValueRange {
    double mMinimum;
    double mMaximum;
} AudioValueRange;

typedef struct AudioStreamRangedDescription {
    AudioStreamBasicDescription mFormat;
    AudioValueRange mSampleRateRange;
} AudioStreamRangedDescription;

typedef struct AudioChannelDescription {
    uint32_t mChannelLabel;
    uint32_t mChannelFlags;
    float mCoordinates[3];
} AudioChannelDescription;

/* A channel layout with room for two descriptions, the only size the plug-in reports. */
typedef struct AudioChannelLayout {
    uint32_t mChannelLayoutTag;
    uint32_t mChannelBitmap;
    uint32_t mNumberChannelDescriptions;
    AudioChannelDescription mChannelDescriptions[2];
} AudioChannelLayout;

enum {
    kAudioChannelLayoutTag_UseChannelDescriptions = 0,
    kAudioChannelLabel_Left = 1,
    kAudioChannelLabel_Right = 2
};

typedef struct AudioServerPlugInCustomPropertyInfo {
    AudioObjectPropertySelector mSelector;
    uint32_t mPropertyDataType;
    uint32_t mQualifierDataType;
} AudioServerPlugInCustomPropertyInfo;

enum {
    kAudioServerPlugInCustomPropertyDataTypeNone = 0,
    kAudioServerPlugInCustomPropertyDataTypeCFString = SONVALE_FOURCC('c', 'f', 's', 't'),
    kAudioServerPlugInCustomPropertyDataTypeCFPropertyList = SONVALE_FOURCC('p', 'l', 's', 't')
};

/* Reference-counted values (strings, numbers, arrays, URLs): see SonvaleValue.h. */
typedef const struct SvObject* SvTypeRef;
typedef SvTypeRef SvStringRef;

typedef struct AudioServerPlugInClientInfo {
    uint32_t mClientID;
    pid_t mProcessID;
    Boolean mIsNativeEndian;
    SvStringRef mBundleID;
} AudioServerPlugInClientInfo;

/* What the host knows about the current IO cycle (the plug-in does not read it). */
typedef struct AudioServerPlugInIOCycleInfo {
    uint64_t mIOCycleCounter;
    uint32_t mNominalIOBufferFrameSize;
    double mInputTimeSampleTime;
    uint64_t mInputTimeHostTime;
    double mOutputTimeSampleTime;
    uint64_t mOutputTimeHostTime;
} AudioServerPlugInIOCycleInfo;

/* A 16-byte UUID, compared byte by byte. */
typedef struct SvUUIDBytes {
    uint8_t bytes[16];
} SvUUIDBytes;

/* The plug-in type a host asks the factory for. */
static const SvUUIDBytes kAudioServerPlugInTypeUUID = {{0x5B, 0x1E, 0x39, 0xC6, 0x2A, 0x4F, 0x4D, 0x0B,
                                                         0x9E, 0x61, 0x0F, 0x7C, 0xD2, 0x83, 0x4A, 0x15}};
/* The driver interface a host asks QueryInterface for. */
static const SvUUIDBytes kAudioServerPlugInDriverInterfaceUUID = {{0xC4, 0x70, 0x8D, 0x2E, 0x61, 0xB9, 0x47, 0x3A,
                                                                     0x8F, 0x05, 0x9A, 0xD4, 0x3C, 0x17, 0xE2, 0x6B}};
/* The base interface every plug-in object answers. */
static const SvUUIDBytes IUnknownUUID = {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};

/* The host side: a table of function pointers; the host reference is the address of the table,
 * which a host may embed at the start of its own record. */
typedef struct AudioServerPlugInHostInterface AudioServerPlugInHostInterface;
typedef const AudioServerPlugInHostInterface* AudioServerPlugInHostRef;
struct AudioServerPlugInHostInterface {
    OSStatus (*PropertiesChanged)(AudioServerPlugInHostRef host, AudioObjectID objectID, uint32_t numberAddresses,
                                  const AudioObjectPropertyAddress* addresses);
    OSStatus (*RequestDeviceConfigurationChange)(AudioServerPlugInHostRef host, AudioObjectID deviceID,
                                                 uint64_t changeAction, void* changeInfo);
};

/* The plug-in side: the driver reference is a pointer to a pointer to this table. */
typedef struct AudioServerPlugInDriverInterface AudioServerPlugInDriverInterface;
typedef AudioServerPlugInDriverInterface** AudioServerPlugInDriverRef;
struct AudioServerPlugInDriverInterface {
    void* _reserved;
    HRESULT (*QueryInterface)(void* driver, SvUUIDBytes interfaceID, void** outInterface);
    ULONG (*AddRef)(void* driver);
    ULONG (*Release)(void* driver);
    OSStatus (*Initialize)(AudioServerPlugInDriverRef driver, AudioServerPlugInHostRef host);
    OSStatus (*CreateDevice)(AudioServerPlugInDriverRef driver, const void* description,
                             const AudioServerPlugInClientInfo* clientInfo, AudioObjectID* outDeviceObjectID);
    OSStatus (*DestroyDevice)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID);
    OSStatus (*AddDeviceClient)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                const AudioServerPlugInClientInfo* clientInfo);
    OSStatus (*RemoveDeviceClient)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                   const AudioServerPlugInClientInfo* clientInfo);
    OSStatus (*PerformDeviceConfigurationChange)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                                 uint64_t changeAction, void* changeInfo);
    OSStatus (*AbortDeviceConfigurationChange)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID,
                                               uint64_t changeAction, void* changeInfo);
    Boolean (*HasProperty)(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientProcessID,
                           const AudioObjectPropertyAddress* address);
    OSStatus (*IsPropertySettable)(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientProcessID,
                                   const AudioObjectPropertyAddress* address, Boolean* outIsSettable);
    OSStatus (*GetPropertyDataSize)(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientProcessID,
                                    const AudioObjectPropertyAddress* address, uint32_t qualifierDataSize,
                                    const void* qualifierData, uint32_t* outDataSize);
    OSStatus (*GetPropertyData)(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientProcessID,
                                const AudioObjectPropertyAddress* address, uint32_t qualifierDataSize,
                                const void* qualifierData, uint32_t dataSize, uint32_t* outDataSize, void* outData);
    OSStatus (*SetPropertyData)(AudioServerPlugInDriverRef driver, AudioObjectID objectID, pid_t clientProcessID,
                                const AudioObjectPropertyAddress* address, uint32_t qualifierDataSize,
                                const void* qualifierData, uint32_t dataSize, const void* data);
    OSStatus (*StartIO)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID);
    OSStatus (*StopIO)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID);
    OSStatus (*GetZeroTimeStamp)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID,
                                 double* outSampleTime, uint64_t* outHostTime, uint64_t* outSeed);
    OSStatus (*WillDoIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID,
                                  uint32_t operationID, Boolean* outWillDo, Boolean* outWillDoInPlace);
    OSStatus (*BeginIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID,
                                 uint32_t operationID, uint32_t ioBufferFrameSize,
                                 const AudioServerPlugInIOCycleInfo* ioCycleInfo);
    OSStatus (*DoIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, AudioObjectID streamObjectID,
                              uint32_t clientID, uint32_t operationID, uint32_t ioBufferFrameSize,
                              const AudioServerPlugInIOCycleInfo* ioCycleInfo, void* ioMainBuffer,
                              void* ioSecondaryBuffer);
    OSStatus (*EndIOOperation)(AudioServerPlugInDriverRef driver, AudioObjectID deviceObjectID, uint32_t clientID,
                               uint32_t operationID, uint32_t ioBufferFrameSize,
                               const AudioServerPlugInIOCycleInfo* ioCycleInfo);
};

/* The factory every host looks up by name. */
typedef void* (*SonvaleFactoryFunction)(const void* allocator, const SvUUIDBytes* requestedTypeUUID);

#ifdef __cplusplus
}
static_assert(sizeof(AudioObjectPropertyAddress) == 12, "property address layout");
static_assert(sizeof(AudioStreamBasicDescription) == 40, "stream description layout");
static_assert(sizeof(AudioValueRange) == 16, "value range layout");
static_assert(sizeof(AudioStreamRangedDescription) == 56, "ranged description layout");
static_assert(sizeof(AudioChannelLayout) == 52, "two-channel layout");
static_assert(sizeof(AudioServerPlugInCustomPropertyInfo) == 12, "custom property info layout");
#endif

#endif
