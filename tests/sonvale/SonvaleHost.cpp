#include "SonvaleHost.h"

#include <cstddef>
#include <dlfcn.h>
#include <filesystem>
#include <stdexcept>
#include <stdlib.h>

namespace SonvaleTest {
namespace {

template <typename T> T Resolve(void* library, const char* name) {
    void* symbol = dlsym(library, name);
    if (symbol == nullptr) {
        throw std::runtime_error(std::string("plug-in does not export ") + name);
    }
    return reinterpret_cast<T>(symbol);
}

} // namespace

SonvaleHost::SonvaleHost() : SonvaleHost(Options{}) {}

SonvaleHost::SonvaleHost(Options options) {
    mHostInterface.PropertiesChanged = &SonvaleHost::OnPropertiesChanged;
    mHostInterface.RequestDeviceConfigurationChange = &SonvaleHost::OnRequestConfigurationChange;
    CopyPlugIn(options.withResources);
    mLibrary = dlopen((mBundleFolder + "/Sonvale.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (mLibrary == nullptr) {
        throw std::runtime_error(std::string("cannot load the plug-in: ") + dlerror());
    }
    ResolveExports();
    mConfigurationThread = std::thread([this] { RunConfigurationChanges(); });
    if (options.initialize) {
        Initialize();
    }
}

SonvaleHost::~SonvaleHost() {
    Unload();
    std::error_code ignored;
    std::filesystem::remove_all(mTemporaryFolder, ignored);
}

void SonvaleHost::Unload() {
    if (mLibrary == nullptr) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mCycleMutex);
        mStopping = true;
    }
    mPendingChanged.notify_all();
    mConfigurationThread.join();
    // Unloading runs the plug-in's own clean-up, which lets its queue finish first; requests that
    // arrive meanwhile are recorded but no longer carried out.
    dlclose(mLibrary);
    mLibrary = nullptr;
}

void SonvaleHost::CopyPlugIn(bool withResources) {
    char pattern[] = "/tmp/sonvale-host-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder");
    }
    mTemporaryFolder = pattern;
    mBundleFolder = mTemporaryFolder + "/Sonvale.driver";
    namespace fs = std::filesystem;
    const fs::path built = SONVALE_PLUGIN_PATH;
    fs::create_directories(mBundleFolder);
    fs::copy_file(built, fs::path(mBundleFolder) / "Sonvale.so");
    if (withResources) {
        fs::copy(built.parent_path() / "Resources", fs::path(mBundleFolder) / "Resources", fs::copy_options::recursive);
    }
}

void SonvaleHost::ResolveExports() {
    mExports.retain = Resolve<SvTypeRef (*)(SvTypeRef)>(mLibrary, "SvRetain");
    mExports.release = Resolve<void (*)(SvTypeRef)>(mLibrary, "SvRelease");
    mExports.kind = Resolve<SvKind (*)(SvTypeRef)>(mLibrary, "SvGetKind");
    mExports.stringCreate = Resolve<SvStringRef (*)(const char*)>(mLibrary, "SvStringCreate");
    mExports.stringText = Resolve<const char* (*)(SvStringRef)>(mLibrary, "SvStringGetCString");
    mExports.numberValue = Resolve<int32_t (*)(SvTypeRef)>(mLibrary, "SvNumberGetSInt32");
    mExports.arrayCount = Resolve<size_t (*)(SvTypeRef)>(mLibrary, "SvArrayGetCount");
    mExports.arrayValue = Resolve<SvTypeRef (*)(SvTypeRef, size_t)>(mLibrary, "SvArrayGetValueAtIndex");
    mExports.urlPath = Resolve<const char* (*)(SvTypeRef)>(mLibrary, "SvURLGetPath");
    mExports.ringInit = Resolve<void (*)(AudioRingBuffer*, uint32_t)>(mLibrary, "AudioRingBufferInit");
    mExports.ringReset = Resolve<void (*)(AudioRingBuffer*)>(mLibrary, "AudioRingBufferReset");
    mExports.ringClear = Resolve<void (*)(AudioRingBuffer*)>(mLibrary, "AudioRingBufferClear");
    mExports.ringWrite = Resolve<void (*)(AudioRingBuffer*, const void*, uint32_t)>(mLibrary, "AudioRingBufferWrite");
    mExports.ringRead = Resolve<void (*)(AudioRingBuffer*, void*, uint32_t)>(mLibrary, "AudioRingBufferRead");
    mExports.supportedFormats = Resolve<const AudioStreamBasicDescription*>(mLibrary, "gSupportedFormat");
    mExports.factory = Resolve<SonvaleFactoryFunction>(mLibrary, "Sonvale_Create");
}

void* SonvaleHost::CreateThroughFactory(const SvUUIDBytes& type) const { return mExports.factory(nullptr, &type); }

void SonvaleHost::Initialize() {
    void* created = CreateThroughFactory(kAudioServerPlugInTypeUUID);
    if (created == nullptr) {
        throw std::runtime_error("the factory refused the plug-in type");
    }
    auto** table = static_cast<AudioServerPlugInDriverInterface**>(created);
    void* driver = nullptr;
    if ((*table)->QueryInterface(created, kAudioServerPlugInDriverInterfaceUUID, &driver) != 0 || driver == nullptr) {
        throw std::runtime_error("the plug-in has no driver interface");
    }
    mDriver = static_cast<AudioServerPlugInDriverRef>(driver);
    if (Calls().Initialize(mDriver, &mHostInterface) != kAudioHardwareNoError) {
        throw std::runtime_error("the plug-in did not initialise");
    }
}

AudioObjectPropertyAddress SonvaleHost::Address(AudioObjectPropertySelector selector, AudioObjectPropertyScope scope,
                                                AudioObjectPropertyElement element) {
    return AudioObjectPropertyAddress{selector, scope, element};
}

bool SonvaleHost::Has(AudioObjectID objectId, const AudioObjectPropertyAddress& address) const {
    return Calls().HasProperty(mDriver, objectId, 0, &address) != 0;
}

OSStatus SonvaleHost::Settable(AudioObjectID objectId, const AudioObjectPropertyAddress& address, bool& settable) const {
    Boolean answer = 0;
    const OSStatus status = Calls().IsPropertySettable(mDriver, objectId, 0, &address, &answer);
    settable = answer != 0;
    return status;
}

OSStatus SonvaleHost::DataSize(AudioObjectID objectId, const AudioObjectPropertyAddress& address, uint32_t& size) const {
    return Calls().GetPropertyDataSize(mDriver, objectId, 0, &address, 0, nullptr, &size);
}

OSStatus SonvaleHost::GetRaw(AudioObjectID objectId, const AudioObjectPropertyAddress& address, void* data,
                             uint32_t dataSize, uint32_t& outSize, const void* qualifier, uint32_t qualifierSize) const {
    return Calls().GetPropertyData(mDriver, objectId, 0, &address, qualifierSize, qualifier, dataSize, &outSize, data);
}

OSStatus SonvaleHost::SetRaw(AudioObjectID objectId, const AudioObjectPropertyAddress& address, const void* data,
                             uint32_t dataSize) const {
    return Calls().SetPropertyData(mDriver, objectId, 0, &address, 0, nullptr, dataSize, data);
}

std::string SonvaleHost::GetString(AudioObjectID objectId, const AudioObjectPropertyAddress& address, bool isNew) const {
    const auto string = Get<SvStringRef>(objectId, address);
    const char* text = mExports.stringText(string);
    std::string copy = text != nullptr ? text : "<not a string>";
    if (isNew) {
        mExports.release(string);
    }
    return copy;
}

std::vector<int32_t> SonvaleHost::ClientProcessIds() const {
    const auto array = Get<SvTypeRef>(kObjectDevice, Address(kSonvalePropertyClientList));
    std::vector<int32_t> ids;
    for (size_t i = 0; i < mExports.arrayCount(array); ++i) {
        ids.push_back(mExports.numberValue(mExports.arrayValue(array, i)));
    }
    mExports.release(array);
    return ids;
}

OSStatus SonvaleHost::SetCaptureFilter(const char* bundleId) const {
    SvStringRef string = mExports.stringCreate(bundleId);
    const OSStatus status = Set(kObjectDevice, Address(kSonvalePropertyCaptureFilter), string);
    mExports.release(string);
    return status;
}

double SonvaleHost::SampleRate() const {
    return Get<double>(kObjectDevice, Address(kAudioDevicePropertyNominalSampleRate));
}

OSStatus SonvaleHost::AddClient(uint32_t clientId, pid_t processId, const char* bundleId) const {
    SvStringRef bundle = mExports.stringCreate(bundleId);
    const AudioServerPlugInClientInfo info{clientId, processId, 1, bundle};
    const OSStatus status = Calls().AddDeviceClient(mDriver, kObjectDevice, &info);
    mExports.release(bundle);
    return status;
}

OSStatus SonvaleHost::RemoveClient(uint32_t clientId, pid_t processId, const char* bundleId) const {
    SvStringRef bundle = mExports.stringCreate(bundleId);
    const AudioServerPlugInClientInfo info{clientId, processId, 1, bundle};
    const OSStatus status = Calls().RemoveDeviceClient(mDriver, kObjectDevice, &info);
    mExports.release(bundle);
    return status;
}

OSStatus SonvaleHost::StartIO(uint32_t clientId) const { return Calls().StartIO(mDriver, kObjectDevice, clientId); }

OSStatus SonvaleHost::StopIO(uint32_t clientId) const { return Calls().StopIO(mDriver, kObjectDevice, clientId); }

OSStatus SonvaleHost::RunCycle(const IOCycle& cycle) {
    std::lock_guard<std::mutex> lock(mCycleMutex);
    AudioServerPlugInDriverInterface& calls = Calls();
    const uint32_t clientId = cycle.clientOutputs.empty() ? 0 : cycle.clientOutputs.front().first;
    double sampleTime = 0;
    uint64_t hostTime = 0;
    uint64_t seed = 0;
    OSStatus status = calls.GetZeroTimeStamp(mDriver, kObjectDevice, clientId, &sampleTime, &hostTime, &seed);
    if (status != kAudioHardwareNoError) {
        return status;
    }
    const AudioServerPlugInIOCycleInfo info{0, cycle.frameCount, sampleTime, hostTime, sampleTime, hostTime};
    const uint32_t operations[] = {kAudioServerPlugInIOOperationProcessOutput, kAudioServerPlugInIOOperationWriteMix,
                                   kAudioServerPlugInIOOperationReadInput};
    for (const uint32_t operation : operations) {
        Boolean willDo = 0;
        Boolean inPlace = 0;
        status = calls.WillDoIOOperation(mDriver, kObjectDevice, clientId, operation, &willDo, &inPlace);
        if (status != kAudioHardwareNoError || !willDo) {
            return status != kAudioHardwareNoError ? status : kAudioHardwareIllegalOperationError;
        }
    }
    auto run = [&](uint32_t client, uint32_t operation, AudioObjectID stream, void* buffer) {
        if (status != kAudioHardwareNoError) {
            return;
        }
        status = calls.BeginIOOperation(mDriver, kObjectDevice, client, operation, cycle.frameCount, &info);
        if (status == kAudioHardwareNoError) {
            status = calls.DoIOOperation(mDriver, kObjectDevice, stream, client, operation, cycle.frameCount, &info,
                                         buffer, nullptr);
        }
        if (status == kAudioHardwareNoError) {
            status = calls.EndIOOperation(mDriver, kObjectDevice, client, operation, cycle.frameCount, &info);
        }
    };
    for (const auto& [client, samples] : cycle.clientOutputs) {
        run(client, kAudioServerPlugInIOOperationProcessOutput, kObjectOutputStream, const_cast<float*>(samples));
    }
    if (cycle.mix != nullptr) {
        run(clientId, kAudioServerPlugInIOOperationWriteMix, kObjectOutputStream, const_cast<float*>(cycle.mix));
    }
    if (cycle.appInput != nullptr) {
        run(clientId, kAudioServerPlugInIOOperationReadInput, kObjectAppInputStream, cycle.appInput);
    }
    if (cycle.mixInput != nullptr) {
        run(clientId, kAudioServerPlugInIOOperationReadInput, kObjectMixInputStream, cycle.mixInput);
    }
    return status;
}

std::vector<PropertiesChange> SonvaleHost::PropertiesChanges() const {
    std::lock_guard<std::mutex> lock(mRecordMutex);
    return mPropertiesChanges;
}

std::vector<ConfigurationChange> SonvaleHost::ConfigurationChanges() const {
    std::lock_guard<std::mutex> lock(mRecordMutex);
    return mConfigurationChanges;
}

bool SonvaleHost::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mRecordMutex);
    return mRecorded.wait_for(lock, timeout, condition);
}

bool SonvaleHost::WaitForPropertiesChanges(std::size_t count) const {
    return WaitFor([&] { return mPropertiesChanges.size() >= count; });
}

bool SonvaleHost::WaitForConfigurationChanges(std::size_t count) const {
    return WaitFor([&] { return mConfigurationChanges.size() >= count; });
}

void SonvaleHost::ForgetRecorded() {
    std::lock_guard<std::mutex> lock(mRecordMutex);
    mPropertiesChanges.clear();
    mConfigurationChanges.clear();
}

SonvaleHost& SonvaleHost::From(AudioServerPlugInHostRef host) {
    // The interface is the host's first member.
    return *reinterpret_cast<SonvaleHost*>(const_cast<AudioServerPlugInHostInterface*>(host));
}

OSStatus SonvaleHost::OnPropertiesChanged(AudioServerPlugInHostRef host, AudioObjectID objectId, uint32_t count,
                                          const AudioObjectPropertyAddress* addresses) {
    SonvaleHost& self = From(host);
    {
        std::lock_guard<std::mutex> lock(self.mRecordMutex);
        self.mPropertiesChanges.push_back(
            PropertiesChange{objectId, {addresses, addresses + count}, std::this_thread::get_id()});
    }
    self.mRecorded.notify_all();
    return kAudioHardwareNoError;
}

OSStatus SonvaleHost::OnRequestConfigurationChange(AudioServerPlugInHostRef host, AudioObjectID deviceId,
                                                   uint64_t action, void* changeInfo) {
    SonvaleHost& self = From(host);
    {
        std::lock_guard<std::mutex> lock(self.mCycleMutex);
        self.mPendingChanges.push_back(PendingChange{std::this_thread::get_id(), deviceId, action, changeInfo});
    }
    self.mPendingChanged.notify_all();
    return kAudioHardwareNoError;
}

void SonvaleHost::RunConfigurationChanges() {
    std::unique_lock<std::mutex> lock(mCycleMutex);
    for (;;) {
        mPendingChanged.wait(lock, [this] { return mStopping || !mPendingChanges.empty(); });
        if (mPendingChanges.empty()) {
            return;
        }
        const PendingChange change = mPendingChanges.front();
        mPendingChanges.pop_front();
        // Holding the cycle lock: the change never lands in the middle of an IO cycle.
        const OSStatus result =
            Calls().PerformDeviceConfigurationChange(mDriver, change.deviceId, change.action, change.changeInfo);
        {
            std::lock_guard<std::mutex> recordLock(mRecordMutex);
            mConfigurationChanges.push_back(ConfigurationChange{
                change.requestThread, change.deviceId, change.action,
                static_cast<const AudioStreamBasicDescription*>(change.changeInfo), result});
        }
        mRecorded.notify_all();
    }
}

} // namespace SonvaleTest
