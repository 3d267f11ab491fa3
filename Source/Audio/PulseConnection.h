#pragma once

#include <pulse/pulseaudio.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace Audio {

struct PulseServerInfo {
    std::string defaultSink;
    std::string defaultSource;
};

// One playback stream of an application on the sound server.
struct PulseSinkInput {
    std::uint32_t index = PA_INVALID_INDEX;
    std::uint32_t sink = PA_INVALID_INDEX;
    std::uint32_t client = PA_INVALID_INDEX;  // the connection of the process that plays it
    std::string applicationName;
    std::string applicationId;  // application.id, else the process binary, else the name
    std::string iconName;
    int processId = -1;
};

struct PulseSourceInfo {
    std::string name;
    std::uint32_t index = PA_INVALID_INDEX;
    bool isMonitor = false;
    double volumeDb = 0.0;
};

struct PulseSinkInfo {
    std::uint32_t index = PA_INVALID_INDEX;
    std::string name;
    std::string monitorSource;
    std::string description;
    std::string driverVersion;  // the property "corvane.driver.version", empty when absent
    std::uint32_t sampleRate = 0;
    std::uint8_t channels = 0;
    std::uint32_t ownerModule = PA_INVALID_INDEX;
    pa_cvolume volume{};  // one value per channel
    bool muted = false;
};

// A client connection to the sound server (PulseAudio, or PipeWire's pulse server) on its own
// threaded main loop. Queries wait at most the given time and never run on the loop's own thread.
// Event and loss handlers run on the loop's thread and must not block.
class PulseConnection {
public:
    using EventHandler = std::function<void(pa_subscription_event_type_t type, std::uint32_t index)>;

    static constexpr std::chrono::milliseconds kDefaultTimeout{5000};

    explicit PulseConnection(std::string clientName, std::string threadName = "PulseLoop");
    ~PulseConnection();
    // A ready connection of "Corvane" with both handlers set, or nullptr when the server cannot be reached.
    static std::shared_ptr<PulseConnection> Open(std::string threadName, pa_subscription_mask_t mask,
                                                 EventHandler onEvent, std::function<void()> onLost);
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    // Connects to the server named by the environment (PULSE_SERVER) or the default one.
    bool Connect(std::chrono::milliseconds timeout = kDefaultTimeout);
    bool IsReady() const { return mState.load() == PA_CONTEXT_READY; }

    // Handlers are set before Connect.
    void SetEventHandler(pa_subscription_mask_t mask, EventHandler handler);
    void SetLostHandler(std::function<void()> handler);

    std::optional<PulseServerInfo> ServerInfo(std::chrono::milliseconds timeout = kDefaultTimeout);
    std::optional<std::vector<PulseSinkInput>> SinkInputs(std::chrono::milliseconds timeout = kDefaultTimeout);
    std::optional<PulseSourceInfo> SourceInfo(const std::string& name,
                                              std::chrono::milliseconds timeout = kDefaultTimeout);
    std::optional<std::vector<PulseSinkInfo>> Sinks(std::chrono::milliseconds timeout = kDefaultTimeout);
    std::optional<PulseSinkInfo> SinkInfo(const std::string& name, std::chrono::milliseconds timeout = kDefaultTimeout);

    // Loads a module on the server; its index, or nothing when the server refused it.
    std::optional<std::uint32_t> LoadModule(const std::string& name, const std::string& arguments,
                                            std::chrono::milliseconds timeout = kDefaultTimeout);
    bool UnloadModule(std::uint32_t index, std::chrono::milliseconds timeout = kDefaultTimeout);
    bool SetDefaultSink(const std::string& name, std::chrono::milliseconds timeout = kDefaultTimeout);
    // Moves one playback stream to the sink with that name; false when the server refused it (a stream
    // made not to be moved, a sink that is gone).
    bool MoveSinkInput(std::uint32_t input, const std::string& sinkName,
                       std::chrono::milliseconds timeout = kDefaultTimeout);
    bool SetSinkVolume(std::uint32_t sink, const pa_cvolume& volume,
                       std::chrono::milliseconds timeout = kDefaultTimeout);
    bool SetSinkMute(std::uint32_t sink, bool mute, std::chrono::milliseconds timeout = kDefaultTimeout);

    pa_threaded_mainloop* Loop() const { return mLoop; }
    pa_context* Context() const { return mContext; }
    bool OnLoopThread() const;

    // Holds the loop's lock for its scope.
    class Lock {
    public:
        explicit Lock(const PulseConnection& connection) : mLoop(connection.mLoop) { pa_threaded_mainloop_lock(mLoop); }
        ~Lock() { pa_threaded_mainloop_unlock(mLoop); }
        Lock(const Lock&) = delete;
        Lock& operator=(const Lock&) = delete;

    private:
        pa_threaded_mainloop* mLoop;
    };

private:
    template <typename Result>
    struct Query;
    template <typename Result, typename Start>
    std::optional<Result> Run(std::chrono::milliseconds timeout, Start start);
    // The callback of a pa_context_get_*_info_list call: appends every entry, converted, to the
    // query's list and finishes the query at the end of the list.
    template <typename Item, typename Info, Item (*Convert)(const Info*)>
    static void AppendToList(pa_context* context, const Info* info, int eol, void* userdata);

    static void OnState(pa_context* context, void* self);
    static void OnEvent(pa_context* context, pa_subscription_event_type_t type, std::uint32_t index, void* self);

    std::string mClientName;
    std::string mThreadName;
    pa_threaded_mainloop* mLoop = nullptr;
    pa_context* mContext = nullptr;
    std::atomic<pa_context_state_t> mState{PA_CONTEXT_UNCONNECTED};
    std::atomic<bool> mWasReady{false};
    std::mutex mStateMutex;
    std::condition_variable mStateChanged;
    pa_subscription_mask_t mEventMask = PA_SUBSCRIPTION_MASK_NULL;
    EventHandler mEventHandler;
    std::function<void()> mLostHandler;
};

}  // namespace Audio
