/*
 * The Sonvale loopback device as a host and a client see it: the exported factory and format
 * table, the fixed object ids, the property selectors the objects answer and the three custom
 * device properties.
 */
#ifndef SONVALE_H
#define SONVALE_H

#include "Sonvale/SonvaleAudioTypes.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Returns the driver reference for kAudioServerPlugInTypeUUID, else null. */
SONVALE_EXPORT void* Sonvale_Create(const void* allocator, const SvUUIDBytes* requestedTypeUUID);

/* Every format the device supports: rates 44100, 48000, 88200, 96000 Hz, each with 1 to 8
 * channels of packed 32-bit float (index = rate index * 8 + channels - 1). */
#define SONVALE_FORMAT_COUNT 32
SONVALE_EXPORT extern const AudioStreamBasicDescription gSupportedFormat[SONVALE_FORMAT_COUNT];

/* Object ids. */
enum {
    kObjectPlugIn = 1,
    kObjectDevice = 2,
    kObjectAppInputStream = 3,
    kObjectMixInputStream = 4,
    kObjectInputMasterMute = 5,
    kObjectInputMute1 = 6,
    kObjectInputMute8 = 13,
    kObjectOutputStream = 14,
    kObjectOutputVolume1 = 15,
    kObjectOutputVolume8 = 22,
    kObjectOutputMute1 = 23,
    kObjectOutputMute8 = 30,
    kObjectOutputMasterVolume = 31,
    kObjectOutputMasterMute = 32,
    kObjectCount = 32
};

/* Classes. */
enum {
    kAudioObjectClassID = SONVALE_FOURCC('a', 'o', 'b', 'j'),
    kAudioPlugInClassID = SONVALE_FOURCC('a', 'p', 'l', 'g'),
    kAudioDeviceClassID = SONVALE_FOURCC('a', 'd', 'e', 'v'),
    kAudioStreamClassID = SONVALE_FOURCC('a', 's', 't', 'r'),
    kAudioBooleanControlClassID = SONVALE_FOURCC('t', 'o', 'g', 'l'),
    kAudioMuteControlClassID = SONVALE_FOURCC('m', 'u', 't', 'e'),
    kAudioLevelControlClassID = SONVALE_FOURCC('l', 'e', 'v', 'l'),
    kAudioVolumeControlClassID = SONVALE_FOURCC('v', 'l', 'm', 'e'),
    kAudioDeviceTransportTypeVirtual = SONVALE_FOURCC('v', 'i', 'r', 't'),
    kAudioStreamTerminalTypeDigitalAudioInterface = SONVALE_FOURCC('s', 'p', 'd', 'f')
};

/* Property selectors. */
enum {
    kAudioObjectPropertyBaseClass = SONVALE_FOURCC('b', 'c', 'l', 's'),
    kAudioObjectPropertyClass = SONVALE_FOURCC('c', 'l', 'a', 's'),
    kAudioObjectPropertyOwner = SONVALE_FOURCC('s', 't', 'd', 'v'),
    kAudioObjectPropertyManufacturer = SONVALE_FOURCC('l', 'm', 'a', 'k'),
    kAudioObjectPropertyName = SONVALE_FOURCC('l', 'n', 'a', 'm'),
    kAudioObjectPropertyOwnedObjects = SONVALE_FOURCC('o', 'w', 'n', 'd'),
    kAudioObjectPropertyCustomPropertyInfoList = SONVALE_FOURCC('c', 'u', 's', 't'),
    kAudioObjectPropertyControlList = SONVALE_FOURCC('c', 't', 'r', 'l'),
    kAudioPlugInPropertyDeviceList = SONVALE_FOURCC('d', 'e', 'v', '#'),
    kAudioPlugInPropertyTranslateUIDToDevice = SONVALE_FOURCC('u', 'i', 'd', 'd'),
    kAudioPlugInPropertyResourceBundle = SONVALE_FOURCC('r', 's', 'r', 'c'),
    kAudioDevicePropertyDeviceUID = SONVALE_FOURCC('u', 'i', 'd', ' '),
    kAudioDevicePropertyModelUID = SONVALE_FOURCC('m', 'u', 'i', 'd'),
    kAudioDevicePropertyTransportType = SONVALE_FOURCC('t', 'r', 'a', 'n'),
    kAudioDevicePropertyRelatedDevices = SONVALE_FOURCC('a', 'k', 'i', 'n'),
    kAudioDevicePropertyClockDomain = SONVALE_FOURCC('c', 'l', 'k', 'd'),
    kAudioDevicePropertyDeviceIsAlive = SONVALE_FOURCC('l', 'i', 'v', 'n'),
    kAudioDevicePropertyDeviceIsRunning = SONVALE_FOURCC('g', 'o', 'i', 'n'),
    kAudioDevicePropertyDeviceCanBeDefaultDevice = SONVALE_FOURCC('d', 'f', 'l', 't'),
    kAudioDevicePropertyDeviceCanBeDefaultSystemDevice = SONVALE_FOURCC('s', 'f', 'l', 't'),
    kAudioDevicePropertyLatency = SONVALE_FOURCC('l', 't', 'n', 'c'),
    kAudioDevicePropertyStreams = SONVALE_FOURCC('s', 't', 'm', '#'),
    kAudioDevicePropertySafetyOffset = SONVALE_FOURCC('s', 'a', 'f', 't'),
    kAudioDevicePropertyNominalSampleRate = SONVALE_FOURCC('n', 's', 'r', 't'),
    kAudioDevicePropertyAvailableNominalSampleRates = SONVALE_FOURCC('n', 's', 'r', '#'),
    kAudioDevicePropertyIcon = SONVALE_FOURCC('i', 'c', 'o', 'n'),
    kAudioDevicePropertyIsHidden = SONVALE_FOURCC('h', 'i', 'd', 'n'),
    kAudioDevicePropertyPreferredChannelsForStereo = SONVALE_FOURCC('d', 'c', 'h', '2'),
    kAudioDevicePropertyPreferredChannelLayout = SONVALE_FOURCC('s', 'r', 'n', 'd'),
    kAudioDevicePropertyZeroTimeStampPeriod = SONVALE_FOURCC('r', 'i', 'n', 'g'),
    kAudioStreamPropertyIsActive = SONVALE_FOURCC('s', 'a', 'c', 't'),
    kAudioStreamPropertyDirection = SONVALE_FOURCC('s', 'd', 'i', 'r'),
    kAudioStreamPropertyTerminalType = SONVALE_FOURCC('t', 'e', 'r', 'm'),
    kAudioStreamPropertyStartingChannel = SONVALE_FOURCC('s', 'c', 'h', 'n'),
    kAudioStreamPropertyLatency = SONVALE_FOURCC('l', 't', 'n', 'c'),
    kAudioStreamPropertyVirtualFormat = SONVALE_FOURCC('s', 'f', 'm', 't'),
    kAudioStreamPropertyAvailableVirtualFormats = SONVALE_FOURCC('s', 'f', 'm', 'a'),
    kAudioStreamPropertyPhysicalFormat = SONVALE_FOURCC('p', 'f', 't', ' '),
    kAudioStreamPropertyAvailablePhysicalFormats = SONVALE_FOURCC('p', 'f', 't', 'a'),
    kAudioControlPropertyScope = SONVALE_FOURCC('c', 's', 'c', 'p'),
    kAudioControlPropertyElement = SONVALE_FOURCC('c', 'e', 'l', 'm'),
    kAudioBooleanControlPropertyValue = SONVALE_FOURCC('b', 'c', 'v', 'l'),
    kAudioLevelControlPropertyScalarValue = SONVALE_FOURCC('l', 'c', 's', 'v'),
    kAudioLevelControlPropertyDecibelValue = SONVALE_FOURCC('l', 'c', 'd', 'v'),
    kAudioLevelControlPropertyDecibelRange = SONVALE_FOURCC('l', 'c', 'd', 'r'),
    kAudioLevelControlPropertyConvertScalarToDecibels = SONVALE_FOURCC('l', 'c', 's', 'd'),
    kAudioLevelControlPropertyConvertDecibelsToScalar = SONVALE_FOURCC('l', 'c', 'd', 's')
};

/* The custom device properties through which Corvane steers the device. */
enum {
    kSonvalePropertyClientList = SONVALE_FOURCC('c', 'p', 'c', 'l'),   /* process ids playing to the device */
    kSonvalePropertyCaptureFilter = SONVALE_FOURCC('c', 'p', 'c', 'f'), /* bundle id of the captured application */
    kSonvalePropertyDriverVersion = SONVALE_FOURCC('c', 'p', 'd', 'v')  /* "1" */
};

#define SONVALE_DEVICE_UID "SonvaleDevice_UID"
#define SONVALE_DEVICE_MODEL_UID "SonvaleDevice_ModelUID"
#define SONVALE_DEVICE_NAME "Corvane Audio"
#define SONVALE_DRIVER_VERSION "1"
#define SONVALE_APP_BUNDLE_ID "com.dravlen.corvane"
#define SONVALE_WATCHDOG_BUNDLE_ID SONVALE_APP_BUNDLE_ID ".watchdog"
#define SONVALE_PLUGIN_BUNDLE_ID SONVALE_APP_BUNDLE_ID ".Sonvale"
#define SONVALE_ICON_RESOURCE "Corvane.icns"
/* Folder beside the plug-in file that holds its resources. */
#define SONVALE_RESOURCE_FOLDER "Resources"

/* The input mutes (objects 6 to 13, element 1 the lowest bit) must show this mask before the input
 * master mute (object 5) may be switched off, which lets the device become the default output. */
#define SONVALE_INPUT_MUTE_UNLOCK_PATTERN 0xA5u

#ifdef __cplusplus
}
#endif

#endif
