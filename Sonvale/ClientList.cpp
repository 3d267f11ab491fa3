#include "Sonvale/ClientList.h"

#include "Sonvale/DriverOperations.h"
#include "Sonvale/DriverState.h"
#include "Sonvale/GlobalQueue.h"
#include "Sonvale/SonvaleValueInternal.h"

#include <algorithm>

namespace Sonvale {
namespace {

bool IsCorvaneItself(SvStringRef bundleId) {
    return SvStringEqualsCString(bundleId, SONVALE_APP_BUNDLE_ID) ||
           SvStringEqualsCString(bundleId, SONVALE_WATCHDOG_BUNDLE_ID);
}

void NotifyClientListChanged() {
    PostToGlobalQueue([] {
        AudioServerPlugInHostRef host = State().host.load();
        if (host == nullptr || host->PropertiesChanged == nullptr) {
            return;
        }
        const AudioObjectPropertyAddress address = {kSonvalePropertyClientList, kAudioObjectPropertyScopeGlobal,
                                                    kAudioObjectPropertyElementMain};
        host->PropertiesChanged(host, kObjectDevice, 1, &address);
    });
}

void ClientReleaseCallback(const void* /*allocator*/, const ClientRecord* record) {
    if (record != nullptr) {
        SvRelease(record->bundleId);
    }
}

} // namespace

OSStatus AddDeviceClient(AudioServerPlugInDriverRef, AudioObjectID, const AudioServerPlugInClientInfo* clientInfo) {
    if (clientInfo == nullptr || SvStringGetCString(clientInfo->mBundleID) == nullptr ||
        IsCorvaneItself(clientInfo->mBundleID)) {
        return kAudioHardwareNoError;
    }
    DriverState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.clientsMutex);
        state.clientList.push_back(ClientRecord{clientInfo->mClientID, int32_t(clientInfo->mProcessID),
                                                SvStringCreate(SvStringGetCString(clientInfo->mBundleID))});
    }
    NotifyClientListChanged();
    return kAudioHardwareNoError;
}

OSStatus RemoveDeviceClient(AudioServerPlugInDriverRef, AudioObjectID, const AudioServerPlugInClientInfo* clientInfo) {
    if (clientInfo == nullptr) {
        return kAudioHardwareNoError;
    }
    DriverState& state = State();
    {
        std::lock_guard<std::mutex> lock(state.clientsMutex);
        auto record = std::find_if(state.clientList.begin(), state.clientList.end(),
                                   [&](const ClientRecord& r) { return r.clientId == clientInfo->mClientID; });
        if (record == state.clientList.end()) {
            return kAudioHardwareNoError;
        }
        ClientReleaseCallback(nullptr, &*record);
        state.clientList.erase(record);
    }
    NotifyClientListChanged();
    return kAudioHardwareNoError;
}

SvTypeRef CopyClientProcessIds() {
    DriverState& state = State();
    std::lock_guard<std::mutex> lock(state.clientsMutex);
    std::vector<SvTypeRef> numbers;
    numbers.reserve(state.clientList.size());
    for (const ClientRecord& record : state.clientList) {
        numbers.push_back(SvNumberCreateSInt32(record.processId));
    }
    return ArrayCreateTakingValues(numbers.data(), numbers.size());
}

SvStringRef CopyCaptureBundleId() {
    DriverState& state = State();
    std::lock_guard<std::mutex> lock(state.clientsMutex);
    if (state.captureBundleId == nullptr) {
        return SvStringCreate("");
    }
    return SvStringCreate(SvStringGetCString(state.captureBundleId));
}

void SetCaptureBundleId(SvStringRef bundleId) {
    DriverState& state = State();
    std::lock_guard<std::mutex> lock(state.clientsMutex);
    SvStringRef copy = SvStringCreate(SvStringGetCString(bundleId));
    SvRelease(state.captureBundleId);
    state.captureBundleId = copy;

    std::vector<int32_t> clientIds;
    if (SvStringGetCString(copy)[0] != '\0') {
        for (const ClientRecord& record : state.clientList) {
            if (SvStringEqual(record.bundleId, copy)) {
                clientIds.push_back(int32_t(record.clientId));
            }
        }
    }
    // Once the new set is published no IO call writes for the previous application any more, so
    // emptying the ring afterwards leaves nothing of it behind.
    state.captureClientIds.Replace(clientIds);
    AudioRingBufferClear(&state.appRing);
}

} // namespace Sonvale
