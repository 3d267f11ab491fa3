// A stand-in for the audio server: loads a private copy of the plug-in, hands it a host interface,
// and calls it the way the server does (properties, device clients, IO cycles, configuration
// changes). Each host loads its own copy, so every host starts from the plug-in's initial state.
#pragma once

#include "Sonvale/AudioRingBuffer.h"
#include "Sonvale/Sonvale.h"
#include "Sonvale/SonvaleValue.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace SonvaleTest {

struct PropertiesChange {
    AudioObjectID objectId;
    std::vector<AudioObjectPropertyAddress> addresses;
    std::thread::id thread; // the thread the plug-in called from
};

struct ConfigurationChange {
    std::thread::id requestThread; // the thread the plug-in asked from
    AudioObjectID deviceId;
    uint64_t action;
    const AudioStreamBasicDescription* format;
    OSStatus performResult;
};

// The value functions and ring functions the plug-in exports.
struct PlugInExports {
    SvTypeRef (*retain)(SvTypeRef);
    void (*release)(SvTypeRef);
    SvKind (*kind)(SvTypeRef);
    SvStringRef (*stringCreate)(const char*);
    const char* (*stringText)(SvStringRef);
    int32_t (*numberValue)(SvTypeRef);
    size_t (*arrayCount)(SvTypeRef);
    SvTypeRef (*arrayValue)(SvTypeRef, size_t);
    const char* (*urlPath)(SvTypeRef);
    void (*ringInit)(AudioRingBuffer*, uint32_t);
    void (*ringReset)(AudioRingBuffer*);
    void (*ringClear)(AudioRingBuffer*);
    void (*ringWrite)(AudioRingBuffer*, const void*, uint32_t);
    void (*ringRead)(AudioRingBuffer*, void*, uint32_t);
    const AudioStreamBasicDescription* supportedFormats;
    SonvaleFactoryFunction factory;
};

// What one IO cycle plays and receives: one output buffer per playing client (process output), the
// mix of them (write mix), and the two input streams (read input).
struct IOCycle {
    uint32_t frameCount = 512;
    std::vector<std::pair<uint32_t, const float*>> clientOutputs;
    const float* mix = nullptr;
    float* appInput = nullptr;
    float* mixInput = nullptr;
};

class SonvaleHost {
public:
    struct Options {
        bool withResources = true;
        bool initialize = true;
    };

    SonvaleHost();
    explicit SonvaleHost(Options options);
    ~SonvaleHost();
    SonvaleHost(const SonvaleHost&) = delete;
    SonvaleHost& operator=(const SonvaleHost&) = delete;

    const PlugInExports& Exports() const { return mExports; }
    AudioServerPlugInDriverRef Driver() const { return mDriver; }
    AudioServerPlugInDriverInterface& Calls() const { return **mDriver; }
    AudioServerPlugInHostRef HostInterface() const { return &mHostInterface; }
    const std::string& BundleFolder() const { return mBundleFolder; }

    // Unloads the plug-in (its queued work finishes first); only the recorded calls remain usable.
    void Unload();

    // Loading as the server does it: factory, QueryInterface, Initialize.
    void* CreateThroughFactory(const SvUUIDBytes& type) const;
    void Initialize();

    // Properties, with the global scope and main element unless given.
    static AudioObjectPropertyAddress Address(AudioObjectPropertySelector selector,
                                              AudioObjectPropertyScope scope = kAudioObjectPropertyScopeGlobal,
                                              AudioObjectPropertyElement element = kAudioObjectPropertyElementMain);
    bool Has(AudioObjectID objectId, const AudioObjectPropertyAddress& address) const;
    OSStatus Settable(AudioObjectID objectId, const AudioObjectPropertyAddress& address, bool& settable) const;
    OSStatus DataSize(AudioObjectID objectId, const AudioObjectPropertyAddress& address, uint32_t& size) const;
    OSStatus GetRaw(AudioObjectID objectId, const AudioObjectPropertyAddress& address, void* data, uint32_t dataSize,
                    uint32_t& outSize, const void* qualifier = nullptr, uint32_t qualifierSize = 0) const;
    OSStatus SetRaw(AudioObjectID objectId, const AudioObjectPropertyAddress& address, const void* data,
                    uint32_t dataSize) const;

    template <typename T> T Get(AudioObjectID objectId, const AudioObjectPropertyAddress& address) const {
        T value{};
        uint32_t outSize = 0;
        const OSStatus status = GetRaw(objectId, address, &value, sizeof value, outSize);
        if (status != kAudioHardwareNoError || outSize != sizeof value) {
            throw std::runtime_error("property read failed: " + std::to_string(status));
        }
        return value;
    }
    template <typename T> OSStatus Set(AudioObjectID objectId, const AudioObjectPropertyAddress& address, const T& value) const {
        return SetRaw(objectId, address, &value, sizeof value);
    }

    // A string property's text (the reference is released when it is new).
    std::string GetString(AudioObjectID objectId, const AudioObjectPropertyAddress& address, bool isNew) const;
    std::vector<int32_t> ClientProcessIds() const;
    OSStatus SetCaptureFilter(const char* bundleId) const;
    double SampleRate() const;

    // Device clients.
    OSStatus AddClient(uint32_t clientId, pid_t processId, const char* bundleId) const;
    OSStatus RemoveClient(uint32_t clientId, pid_t processId, const char* bundleId) const;

    // IO.
    OSStatus StartIO(uint32_t clientId) const;
    OSStatus StopIO(uint32_t clientId) const;
    // One cycle as the IO thread runs it; returns the first failing result, or 0.
    OSStatus RunCycle(const IOCycle& cycle);

    // What the plug-in told the host.
    std::vector<PropertiesChange> PropertiesChanges() const;
    std::vector<ConfigurationChange> ConfigurationChanges() const;
    bool WaitFor(const std::function<bool()>& condition,
                 std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    bool WaitForPropertiesChanges(std::size_t count) const;
    bool WaitForConfigurationChanges(std::size_t count) const;
    void ForgetRecorded();

private:
    static OSStatus OnPropertiesChanged(AudioServerPlugInHostRef host, AudioObjectID objectId, uint32_t count,
                                        const AudioObjectPropertyAddress* addresses);
    static OSStatus OnRequestConfigurationChange(AudioServerPlugInHostRef host, AudioObjectID deviceId,
                                                 uint64_t action, void* changeInfo);
    static SonvaleHost& From(AudioServerPlugInHostRef host);

    void CopyPlugIn(bool withResources);
    void ResolveExports();
    void RunConfigurationChanges();

    // First member: the plug-in's host reference points here and leads back to the host.
    AudioServerPlugInHostInterface mHostInterface;
    std::string mTemporaryFolder;
    std::string mBundleFolder;
    void* mLibrary = nullptr;
    PlugInExports mExports{};
    AudioServerPlugInDriverRef mDriver = nullptr;

    mutable std::mutex mRecordMutex;
    mutable std::condition_variable mRecorded;
    std::vector<PropertiesChange> mPropertiesChanges;
    std::vector<ConfigurationChange> mConfigurationChanges;

    // Configuration changes run on the host's own thread, never inside an IO cycle.
    std::mutex mCycleMutex;
    struct PendingChange {
        std::thread::id requestThread;
        AudioObjectID deviceId;
        uint64_t action;
        void* changeInfo;
    };
    std::deque<PendingChange> mPendingChanges;
    bool mStopping = false;
    std::condition_variable mPendingChanged;
    std::thread mConfigurationThread;
};

} // namespace SonvaleTest
