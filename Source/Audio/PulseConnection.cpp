#include "Source/Audio/PulseConnection.h"

#include <cstring>
#include <memory>

namespace Audio {

// The shared state of one query: the loop's callback fills it, the caller waits for it with a limit.
template <typename Result>
struct PulseConnection::Query {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool failed = false;
    Result result{};

    void Finish(bool failure) {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        failed = failure;
        done.notify_all();
    }
};

template <typename Item, typename Info, Item (*Convert)(const Info*)>
void PulseConnection::AppendToList(pa_context*, const Info* info, int eol, void* userdata) {
    using Q = Query<std::vector<Item>>;
    auto* holder = static_cast<std::shared_ptr<Q>*>(userdata);
    auto& query = **holder;
    if (eol != 0) {
        std::unique_ptr<std::shared_ptr<Q>> owned(holder);
        query.Finish(eol < 0);
        return;
    }
    Item item = Convert(info);
    std::lock_guard<std::mutex> lock(query.mutex);
    query.result.push_back(std::move(item));
}

namespace {

std::string Property(pa_proplist* properties, const char* key) {
    const char* value = properties ? pa_proplist_gets(properties, key) : nullptr;
    return value ? value : std::string();
}

template <typename Result>
using Holder = std::shared_ptr<Result>;

}  // namespace

PulseConnection::PulseConnection(std::string clientName, std::string threadName)
    : mClientName(std::move(clientName)), mThreadName(std::move(threadName)) {}

PulseConnection::~PulseConnection() {
    if (mLoop == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(mLoop);
    if (mContext != nullptr) {
        pa_context_set_state_callback(mContext, nullptr, nullptr);
        pa_context_set_subscribe_callback(mContext, nullptr, nullptr);
        pa_context_disconnect(mContext);
    }
    pa_threaded_mainloop_unlock(mLoop);
    pa_threaded_mainloop_stop(mLoop);
    if (mContext != nullptr) {
        pa_context_unref(mContext);
    }
    pa_threaded_mainloop_free(mLoop);
}

void PulseConnection::SetEventHandler(pa_subscription_mask_t mask, EventHandler handler) {
    mEventMask = mask;
    mEventHandler = std::move(handler);
}

std::shared_ptr<PulseConnection> PulseConnection::Open(std::string threadName, pa_subscription_mask_t mask,
                                                       EventHandler onEvent, std::function<void()> onLost) {
    auto connection = std::make_shared<PulseConnection>("Corvane", std::move(threadName));
    connection->SetEventHandler(mask, std::move(onEvent));
    connection->SetLostHandler(std::move(onLost));
    return connection->Connect() ? connection : nullptr;
}

void PulseConnection::SetLostHandler(std::function<void()> handler) {
    mLostHandler = std::move(handler);
}

bool PulseConnection::OnLoopThread() const {
    return mLoop != nullptr && pa_threaded_mainloop_in_thread(mLoop) != 0;
}

bool PulseConnection::Connect(std::chrono::milliseconds timeout) {
    if (mLoop != nullptr) {
        return IsReady();
    }
    mLoop = pa_threaded_mainloop_new();
    if (mLoop == nullptr) {
        return false;
    }
    pa_threaded_mainloop_set_name(mLoop, mThreadName.c_str());
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, mClientName.c_str());
    mContext = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(mLoop), mClientName.c_str(), properties);
    pa_proplist_free(properties);
    if (mContext == nullptr) {
        return false;
    }
    pa_context_set_state_callback(mContext, &PulseConnection::OnState, this);
    pa_context_set_subscribe_callback(mContext, &PulseConnection::OnEvent, this);
    if (pa_context_connect(mContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(mLoop) < 0) {
        return false;
    }
    std::unique_lock<std::mutex> lock(mStateMutex);
    mStateChanged.wait_for(lock, timeout, [this] {
        const auto current = mState.load();
        return current == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(current);
    });
    return IsReady();
}

void PulseConnection::OnState(pa_context* context, void* userdata) {
    auto* self = static_cast<PulseConnection*>(userdata);
    const pa_context_state_t current = pa_context_get_state(context);
    if (current == PA_CONTEXT_READY && self->mEventMask != PA_SUBSCRIPTION_MASK_NULL) {
        if (pa_operation* operation = pa_context_subscribe(context, self->mEventMask, nullptr, nullptr)) {
            pa_operation_unref(operation);
        }
    }
    {
        std::lock_guard<std::mutex> lock(self->mStateMutex);
        self->mState = current;
        self->mStateChanged.notify_all();
    }
    if (current == PA_CONTEXT_READY) {
        self->mWasReady = true;
    } else if (!PA_CONTEXT_IS_GOOD(current) && self->mWasReady.exchange(false) && self->mLostHandler) {
        self->mLostHandler();
    }
}

void PulseConnection::OnEvent(pa_context*, pa_subscription_event_type_t type, std::uint32_t index, void* userdata) {
    auto* self = static_cast<PulseConnection*>(userdata);
    if (self->mEventHandler) {
        self->mEventHandler(type, index);
    }
}

template <typename Result, typename Start>
std::optional<Result> PulseConnection::Run(std::chrono::milliseconds timeout, Start start) {
    if (!IsReady() || OnLoopThread()) {
        return std::nullopt;
    }
    auto query = std::make_shared<Query<Result>>();
    // The callback owns one reference; a query cancelled after the time limit drops it here instead.
    auto* reference = new std::shared_ptr<Query<Result>>(query);
    pa_operation* operation = nullptr;
    {
        Lock lock(*this);
        operation = start(mContext, reference);
        if (operation == nullptr) {
            delete reference;
            return std::nullopt;
        }
    }
    bool finished = false;
    {
        std::unique_lock<std::mutex> lock(query->mutex);
        finished = query->done.wait_for(lock, timeout, [&] { return query->finished; });
    }
    {
        Lock lock(*this);
        if (!finished && pa_operation_get_state(operation) == PA_OPERATION_RUNNING) {
            pa_operation_cancel(operation);
            delete reference;
        }
        pa_operation_unref(operation);
    }
    std::lock_guard<std::mutex> lock(query->mutex);
    if (!query->finished || query->failed) {
        return std::nullopt;
    }
    return query->result;
}

std::optional<PulseServerInfo> PulseConnection::ServerInfo(std::chrono::milliseconds timeout) {
    using Q = Query<PulseServerInfo>;
    return Run<PulseServerInfo>(timeout, [](pa_context* c, std::shared_ptr<Q>* reference) {
        return pa_context_get_server_info(
            c,
            [](pa_context*, const pa_server_info* info, void* userdata) {
                std::unique_ptr<std::shared_ptr<Q>> owned(static_cast<std::shared_ptr<Q>*>(userdata));
                auto& query = **owned;
                if (info != nullptr) {
                    std::lock_guard<std::mutex> lock(query.mutex);
                    query.result.defaultSink = info->default_sink_name ? info->default_sink_name : "";
                    query.result.defaultSource = info->default_source_name ? info->default_source_name : "";
                }
                query.Finish(info == nullptr);
            },
            reference);
    });
}

namespace {

PulseSinkInput ToSinkInput(const pa_sink_input_info* info) {
    PulseSinkInput input;
    input.index = info->index;
    input.sink = info->sink;
    input.client = info->client;
    input.applicationName = Property(info->proplist, PA_PROP_APPLICATION_NAME);
    input.applicationId = Property(info->proplist, PA_PROP_APPLICATION_ID);
    if (input.applicationId.empty()) {
        input.applicationId = Property(info->proplist, PA_PROP_APPLICATION_PROCESS_BINARY);
    }
    if (input.applicationId.empty()) {
        input.applicationId = input.applicationName;
    }
    input.iconName = Property(info->proplist, PA_PROP_APPLICATION_ICON_NAME);
    const std::string pid = Property(info->proplist, PA_PROP_APPLICATION_PROCESS_ID);
    input.processId = pid.empty() ? -1 : std::atoi(pid.c_str());
    return input;
}

}  // namespace

std::optional<std::vector<PulseSinkInput>> PulseConnection::SinkInputs(std::chrono::milliseconds timeout) {
    using Q = Query<std::vector<PulseSinkInput>>;
    return Run<std::vector<PulseSinkInput>>(timeout, [](pa_context* c, std::shared_ptr<Q>* reference) {
        return pa_context_get_sink_input_info_list(c, &AppendToList<PulseSinkInput, pa_sink_input_info, ToSinkInput>,
                                                   reference);
    });
}

std::optional<PulseSourceInfo> PulseConnection::SourceInfo(const std::string& name, std::chrono::milliseconds timeout) {
    using Q = Query<PulseSourceInfo>;
    return Run<PulseSourceInfo>(timeout, [&name](pa_context* c, std::shared_ptr<Q>* reference) {
        return pa_context_get_source_info_by_name(
            c, name.c_str(),
            [](pa_context*, const pa_source_info* info, int eol, void* userdata) {
                auto* holder = static_cast<std::shared_ptr<Q>*>(userdata);
                auto& query = **holder;
                if (eol != 0) {
                    std::unique_ptr<std::shared_ptr<Q>> owned(holder);
                    std::lock_guard<std::mutex> lock(query.mutex);
                    const bool found = !query.result.name.empty();
                    query.finished = true;
                    query.failed = !found;
                    query.done.notify_all();
                    return;
                }
                std::lock_guard<std::mutex> lock(query.mutex);
                query.result.name = info->name ? info->name : "";
                query.result.index = info->index;
                query.result.isMonitor = info->monitor_of_sink != PA_INVALID_INDEX;
                query.result.volumeDb = pa_sw_volume_to_dB(pa_cvolume_avg(&info->volume));
            },
            reference);
    });
}

namespace {

PulseSinkInfo ToSinkInfo(const pa_sink_info* info) {
    PulseSinkInfo sink;
    sink.index = info->index;
    sink.name = info->name ? info->name : "";
    sink.monitorSource = info->monitor_source_name ? info->monitor_source_name : "";
    sink.description = info->description ? info->description : "";
    sink.driverVersion = Property(info->proplist, "corvane.driver.version");
    sink.sampleRate = info->sample_spec.rate;
    sink.channels = info->sample_spec.channels;
    sink.ownerModule = info->owner_module;
    sink.volume = info->volume;
    sink.muted = info->mute != 0;
    return sink;
}

}  // namespace

std::optional<std::vector<PulseSinkInfo>> PulseConnection::Sinks(std::chrono::milliseconds timeout) {
    using Q = Query<std::vector<PulseSinkInfo>>;
    return Run<std::vector<PulseSinkInfo>>(timeout, [](pa_context* c, std::shared_ptr<Q>* reference) {
        return pa_context_get_sink_info_list(c, &AppendToList<PulseSinkInfo, pa_sink_info, ToSinkInfo>, reference);
    });
}

std::optional<PulseSinkInfo> PulseConnection::SinkInfo(const std::string& name, std::chrono::milliseconds timeout) {
    auto sinks = Sinks(timeout);
    if (!sinks) {
        return std::nullopt;
    }
    for (auto& sink : *sinks) {
        if (sink.name == name) {
            return sink;
        }
    }
    return std::nullopt;
}

namespace {

// Finishes a query that only reports success.
template <typename Q>
void FinishSuccess(pa_context*, int success, void* userdata) {
    std::unique_ptr<std::shared_ptr<Q>> owned(static_cast<std::shared_ptr<Q>*>(userdata));
    auto& query = **owned;
    {
        std::lock_guard<std::mutex> lock(query.mutex);
        query.result = success != 0;
    }
    query.Finish(success == 0);
}

}  // namespace

std::optional<std::uint32_t> PulseConnection::LoadModule(const std::string& name, const std::string& arguments,
                                                         std::chrono::milliseconds timeout) {
    using Q = Query<std::uint32_t>;
    return Run<std::uint32_t>(timeout, [&](pa_context* c, std::shared_ptr<Q>* reference) {
        return pa_context_load_module(
            c, name.c_str(), arguments.c_str(),
            [](pa_context*, std::uint32_t index, void* userdata) {
                std::unique_ptr<std::shared_ptr<Q>> owned(static_cast<std::shared_ptr<Q>*>(userdata));
                auto& query = **owned;
                {
                    std::lock_guard<std::mutex> lock(query.mutex);
                    query.result = index;
                }
                query.Finish(index == PA_INVALID_INDEX);
            },
            reference);
    });
}

bool PulseConnection::UnloadModule(std::uint32_t index, std::chrono::milliseconds timeout) {
    using Q = Query<bool>;
    return Run<bool>(timeout,
                     [index](pa_context* c, std::shared_ptr<Q>* reference) {
                         return pa_context_unload_module(c, index, &FinishSuccess<Q>, reference);
                     })
        .value_or(false);
}

bool PulseConnection::SetDefaultSink(const std::string& name, std::chrono::milliseconds timeout) {
    using Q = Query<bool>;
    return Run<bool>(timeout,
                     [&name](pa_context* c, std::shared_ptr<Q>* reference) {
                         return pa_context_set_default_sink(c, name.c_str(), &FinishSuccess<Q>, reference);
                     })
        .value_or(false);
}

bool PulseConnection::MoveSinkInput(std::uint32_t input, const std::string& sinkName,
                                    std::chrono::milliseconds timeout) {
    using Q = Query<bool>;
    return Run<bool>(timeout,
                     [&](pa_context* c, std::shared_ptr<Q>* reference) {
                         return pa_context_move_sink_input_by_name(c, input, sinkName.c_str(), &FinishSuccess<Q>,
                                                                   reference);
                     })
        .value_or(false);
}

bool PulseConnection::SetSinkVolume(std::uint32_t sink, const pa_cvolume& volume, std::chrono::milliseconds timeout) {
    using Q = Query<bool>;
    return Run<bool>(timeout,
                     [&](pa_context* c, std::shared_ptr<Q>* reference) {
                         return pa_context_set_sink_volume_by_index(c, sink, &volume, &FinishSuccess<Q>, reference);
                     })
        .value_or(false);
}

bool PulseConnection::SetSinkMute(std::uint32_t sink, bool mute, std::chrono::milliseconds timeout) {
    using Q = Query<bool>;
    return Run<bool>(timeout,
                     [&](pa_context* c, std::shared_ptr<Q>* reference) {
                         return pa_context_set_sink_mute_by_index(c, sink, mute ? 1 : 0, &FinishSuccess<Q>, reference);
                     })
        .value_or(false);
}

}  // namespace Audio
