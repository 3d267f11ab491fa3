#include "Source/Audio/PlatformAudioService.h"

#include "Source/Audio/AudioLog.h"
#include "Source/Audio/LoopbackDevice.h"
#include "Source/Platform/ICoreAccess.h"
#include "Source/Platform/TextConversions.h"

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <utility>

namespace Audio {
namespace {

constexpr auto kReconnectInterval = std::chrono::milliseconds(250);

AudioDevice ApplicationEntry(const PulseSinkInput& input) {
    AudioDevice device;
    device.name = Util::ToWide(input.applicationName);
    device.id = Util::ToWide(input.applicationId);
    device.icon = input.iconName.empty() ? std::string() : "Image://Icon/" + input.iconName;
    device.isOutput = true;
    device.isApplication = true;
    return device;
}

bool Contains(const std::vector<AudioDevice>& list, const std::wstring& id) {
    return std::any_of(list.begin(), list.end(), [&](const AudioDevice& entry) { return entry.id == id; });
}

}  // namespace

std::shared_ptr<PlatformAudioService> PlatformAudioService::Create(Core::ICoreAccess* access, std::int32_t& code) {
    return Create(access ? QueueOn(access->GetExecutor()) : MainThreadQueue(), code);
}

std::shared_ptr<PlatformAudioService> PlatformAudioService::Create(MainThreadQueue mainThreadQueue,
                                                                   std::int32_t& code) {
    auto service = std::make_shared<PlatformAudioService>();
    code = service->Init(std::move(mainThreadQueue));
    if (code != 0) {
        return nullptr;
    }
    return service;
}

PlatformAudioService::~PlatformAudioService() {
    UnInit();
}

AudioDevice PlatformAudioService::OutputEntry() {
    AudioDevice device;
    device.name = L"Default output audio device";
    device.id = kOutputDeviceId;
    device.isDefault = true;
    device.isOutput = true;
    return device;
}

AudioDevice PlatformAudioService::InputEntry() {
    AudioDevice device;
    device.name = L"Default input audio device";
    device.id = kInputDeviceId;
    return device;
}

std::int32_t PlatformAudioService::Init(MainThreadQueue mainThreadQueue) {
    std::lock_guard<std::mutex> lock(mDeviceMutex);
    if (mInitialised) {
        return 0;
    }
    {
        std::lock_guard<std::mutex> work(mWorkMutex);
        if (!ConnectLocked()) {
            Log("No sound server, audio sources will appear when it starts\n");
            mConnectionLost = true;
        }
    }
    bool present = false;
    if (ReadDefaultInput(present)) {
        mHasDefaultInput = present;
    } else {
        Log("No default audio input: %d\n", -1);
    }
    // The queue is in place before the worker can raise its first event.
    const std::int32_t code = AudioService::Init(std::move(mainThreadQueue));
    mWorker = std::make_unique<support::Thread>(kThreadName, [this] { RunWorker(); });
    mInitialised = true;
    return code;
}

bool PlatformAudioService::ConnectLocked() {
    auto fresh = PulseConnection::Open(
        "AudioServiceLp",
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT | PA_SUBSCRIPTION_MASK_SERVER |
                                            PA_SUBSCRIPTION_MASK_SOURCE),
        [this](pa_subscription_event_type_t type, std::uint32_t) {
            const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
            RequestRefresh(facility == PA_SUBSCRIPTION_EVENT_SINK_INPUT, facility != PA_SUBSCRIPTION_EVENT_SINK_INPUT);
        },
        [this] {
            std::lock_guard<std::mutex> work(mWorkMutex);
            mConnectionLost = true;
            mWorkChanged.notify_all();
        });
    if (!fresh) {
        return false;
    }
    mConnection = std::move(fresh);
    mConnectionLost = false;
    return true;
}

void PlatformAudioService::UnInit() {
    {
        std::lock_guard<std::mutex> work(mWorkMutex);
        mStopping = true;
        mWorkChanged.notify_all();
    }
    mWorker.reset();
    std::lock_guard<std::mutex> lock(mDeviceMutex);
    std::shared_ptr<PulseConnection> closing;
    {
        std::lock_guard<std::mutex> work(mWorkMutex);
        closing = std::move(mConnection);
    }
    closing.reset();
    mInitialised = false;
}

void PlatformAudioService::RequestRefresh(bool applications, bool input) {
    std::lock_guard<std::mutex> work(mWorkMutex);
    mRefreshApplications = mRefreshApplications || applications;
    mRefreshInput = mRefreshInput || input;
    mWorkChanged.notify_all();
}

void PlatformAudioService::RunWorker() {
    std::unique_lock<std::mutex> work(mWorkMutex);
    while (!mStopping) {
        if (mConnectionLost) {
            // The old connection is released outside its own loop thread, then a new one is tried.
            auto lost = std::move(mConnection);
            work.unlock();
            lost.reset();
            work.lock();
            if (!ConnectLocked()) {
                mWorkChanged.wait_for(work, kReconnectInterval, [this] { return mStopping; });
                continue;
            }
            mRefreshApplications = true;
            mRefreshInput = true;
        }
        if (!mRefreshApplications && !mRefreshInput) {
            mWorkChanged.wait(work,
                              [this] { return mStopping || mConnectionLost || mRefreshApplications || mRefreshInput; });
            continue;
        }
        const bool applications = std::exchange(mRefreshApplications, false);
        const bool input = std::exchange(mRefreshInput, false);
        work.unlock();
        if (applications) {
            RefreshApplicationList();
        }
        if (input) {
            RefreshDefaultInput();
        }
        work.lock();
    }
}

bool PlatformAudioService::ReadDefaultInput(bool& present) {
    std::shared_ptr<PulseConnection> current;
    {
        std::lock_guard<std::mutex> work(mWorkMutex);
        current = mConnection;
    }
    if (!current) {
        return false;
    }
    const auto server = current->ServerInfo();
    if (!server) {
        return false;
    }
    present = false;
    if (!server->defaultSource.empty()) {
        const auto source = current->SourceInfo(server->defaultSource);
        present = source && !source->isMonitor;
    }
    return true;
}

bool PlatformAudioService::BuildApplicationList(std::vector<AudioDevice>& applications) {
    std::shared_ptr<PulseConnection> current;
    {
        std::lock_guard<std::mutex> work(mWorkMutex);
        current = mConnection;
    }
    if (!current) {
        return false;
    }
    const auto inputs = current->SinkInputs();
    if (!inputs) {
        return false;
    }
    const int ownProcess = static_cast<int>(getpid());
    for (const auto& input : *inputs) {
        if (input.applicationName.empty() || input.processId == ownProcess) {
            continue;
        }
        auto entry = ApplicationEntry(input);
        // One entry per application, however many streams it plays.
        if (!Contains(applications, entry.id)) {
            applications.push_back(std::move(entry));
        }
    }
    return true;
}

void PlatformAudioService::GetAudioDevices(std::vector<AudioDevice>& result) {
    std::lock_guard<std::mutex> lock(mDeviceMutex);
    if (!mListBuilt) {
        mListBuilt = true;
        mDevices.clear();
        if (!BuildApplicationList(mDevices)) {
            Log("Timeout retrieving audio device list!\n");
        }
        std::sort(mDevices.begin(), mDevices.end(),
                  [](const AudioDevice& a, const AudioDevice& b) { return a.name < b.name; });
        if (mHasDefaultInput) {
            mDevices.insert(mDevices.begin(), InputEntry());
        }
        mDevices.insert(mDevices.begin(), OutputEntry());
    }
    result = mDevices;
}

void PlatformAudioService::RefreshApplicationList() {
    // The service's own thread waits for a reader of the list (bounded by its query) rather than
    // dropping the change.
    std::lock_guard<std::mutex> lock(mDeviceMutex);
    std::vector<AudioDevice> fresh;
    if (!BuildApplicationList(fresh)) {
        Log("Timeout retrieving audio device list!\n");
        return;
    }
    for (const auto& entry : fresh) {
        if (!Contains(mDevices, entry.id)) {
            mDevices.push_back(entry);
            OnAudioDeviceAdded(entry);
        }
    }
    for (auto it = mDevices.begin(); it != mDevices.end();) {
        if (it->id != kInputDeviceId && it->id != kOutputDeviceId && !Contains(fresh, it->id)) {
            OnAudioDeviceRemoved(*it);
            it = mDevices.erase(it);
        } else {
            ++it;
        }
    }
}

std::shared_ptr<PulseConnection> PlatformAudioService::CurrentConnection() {
    std::lock_guard<std::mutex> work(mWorkMutex);
    return mConnection;
}

std::string PlatformAudioService::FindLoopbackDevice() {
    const auto current = CurrentConnection();
    const auto sink = current ? LoopbackDevice::Find(*current) : std::nullopt;
    return sink ? sink->name : std::string();
}

bool PlatformAudioService::LoadAudioCaptureDriver() {
    const auto current = CurrentConnection();
    if (!current || !current->IsReady()) {
        Log("Cannot load the audio driver without a sound server\n");
        return false;
    }
    return LoopbackDevice::Load(*current);
}

std::vector<int> PlatformAudioService::GetLoopbackClients() {
    const auto current = CurrentConnection();
    const auto sink = current ? LoopbackDevice::Find(*current) : std::nullopt;
    const auto inputs = sink ? current->SinkInputs() : std::nullopt;
    return inputs ? LoopbackDevice::Clients(*inputs, sink->index) : std::vector<int>();
}

bool PlatformAudioService::SetApplicationToCapture(const std::string& applicationId) {
    const auto current = CurrentConnection();
    const auto sink = current ? LoopbackDevice::Find(*current) : std::nullopt;
    const auto inputs = sink ? current->SinkInputs() : std::nullopt;
    if (!inputs) {
        return false;
    }
    std::lock_guard<std::mutex> lock(mCaptureMutex);
    mApplicationToCapture = applicationId;
    mCapturedConnections = LoopbackDevice::ConnectionsOf(*inputs, sink->index, applicationId);
    return true;
}

std::string PlatformAudioService::GetApplicationToCapture() {
    std::lock_guard<std::mutex> lock(mCaptureMutex);
    return mApplicationToCapture;
}

std::vector<std::uint32_t> PlatformAudioService::GetCapturedStreams() {
    std::vector<std::uint32_t> connections;
    {
        std::lock_guard<std::mutex> lock(mCaptureMutex);
        connections = mCapturedConnections;
    }
    if (connections.empty()) {
        return {};
    }
    const auto current = CurrentConnection();
    const auto sink = current ? LoopbackDevice::Find(*current) : std::nullopt;
    const auto inputs = sink ? current->SinkInputs() : std::nullopt;
    return inputs ? LoopbackDevice::StreamsOf(*inputs, sink->index, connections) : std::vector<std::uint32_t>();
}

std::int32_t PlatformAudioService::GetDriverVersion() {
    const std::string name = FindLoopbackDevice();
    if (name.empty()) {
        return -1;
    }
    const auto current = CurrentConnection();
    const auto sink = current ? current->SinkInfo(name) : std::nullopt;
    if (!sink || sink->driverVersion.empty()) {
        Log("Failed to get audio driver version: %d\n", -1);
        return -1;
    }
    char* end = nullptr;
    const long version = std::strtol(sink->driverVersion.c_str(), &end, 10);
    if (end == sink->driverVersion.c_str() || *end != '\0') {
        return -1;
    }
    return static_cast<std::int32_t>(version);
}

void PlatformAudioService::RefreshDefaultInput() {
    std::lock_guard<std::mutex> lock(mDeviceMutex);
    bool present = false;
    const bool read = ReadDefaultInput(present);
    AudioDevice record;
    record.id = kInputDeviceId;
    if (!read || !present) {
        if (mHasDefaultInput) {
            Log("No default audio input: %d\n", read ? 0 : -1);
            mHasDefaultInput = false;
            OnAudioDeviceRemoved(record);
        }
    } else if (!mHasDefaultInput) {
        mHasDefaultInput = true;
        OnAudioDeviceAdded(record);
    }
}

}  // namespace Audio
