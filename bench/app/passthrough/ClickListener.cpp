#include "ClickListener.h"

#include <algorithm>
#include <thread>

namespace corvane::bench {

ClickListener::ClickListener() = default;

ClickListener::~ClickListener()
{
    if (mLoop == nullptr) {
        return;
    }
    pa_threaded_mainloop_lock(mLoop);
    for (auto& recording : mRecordings) {
        if (recording->stream != nullptr) {
            pa_stream_set_read_callback(recording->stream, nullptr, nullptr);
            pa_stream_disconnect(recording->stream);
            pa_stream_unref(recording->stream);
        }
    }
    if (mContext != nullptr) {
        pa_context_disconnect(mContext);
    }
    pa_threaded_mainloop_unlock(mLoop);
    pa_threaded_mainloop_stop(mLoop);
    if (mContext != nullptr) {
        pa_context_unref(mContext);
    }
    pa_threaded_mainloop_free(mLoop);
}

double ClickListener::Now() const
{
    return std::chrono::duration<double>(Clock::now() - mEpoch).count();
}

bool ClickListener::Start(const std::vector<std::string>& sources)
{
    mLoop = pa_threaded_mainloop_new();
    mContext = pa_context_new(pa_threaded_mainloop_get_api(mLoop), "Click listener");
    if (mContext == nullptr || pa_context_connect(mContext, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0 ||
        pa_threaded_mainloop_start(mLoop) < 0) {
        return false;
    }
    const auto limit = Clock::now() + std::chrono::seconds(5);
    while (pa_context_get_state(mContext) != PA_CONTEXT_READY) {
        if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(mContext)) || Clock::now() > limit) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    mEpoch = Clock::now();
    pa_threaded_mainloop_lock(mLoop);
    bool connected = true;
    for (const auto& source : sources) {
        auto recording = std::make_unique<Recording>();
        recording->owner = this;
        recording->source = source;
        const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, kRate, 1};
        recording->stream = pa_stream_new(mContext, ("clicks on " + source).c_str(), &spec, nullptr);
        pa_buffer_attr attributes{};
        attributes.maxlength = static_cast<std::uint32_t>(-1);
        attributes.fragsize = kRate / 200 * sizeof(float);
        pa_stream_set_read_callback(recording->stream, &ClickListener::OnRead, recording.get());
        connected = connected && pa_stream_connect_record(recording->stream, source.c_str(), &attributes,
                                                          static_cast<pa_stream_flags_t>(PA_STREAM_ADJUST_LATENCY |
                                                                                         PA_STREAM_DONT_MOVE)) == 0;
        mRecordings.push_back(std::move(recording));
    }
    pa_threaded_mainloop_unlock(mLoop);
    return connected;
}

std::vector<double> ClickListener::Onsets(const std::string& source)
{
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& recording : mRecordings) {
        if (recording->source == source) {
            std::vector<double> onsets = recording->detector.Onsets();
            for (double& onset : onsets) {
                onset += recording->start;
            }
            return onsets;
        }
    }
    return {};
}

void ClickListener::OnRead(pa_stream* stream, std::size_t, void* userdata)
{
    auto* recording = static_cast<Recording*>(userdata);
    auto* self = recording->owner;
    const double arrived = self->Now();
    // Everything readable now ends at the arrival: it is timed as one piece.
    recording->pending.clear();
    const void* data = nullptr;
    std::size_t bytes = 0;
    while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &data, &bytes) == 0 && bytes > 0) {
        const auto* samples = static_cast<const float*>(data);
        if (samples != nullptr) {
            recording->pending.insert(recording->pending.end(), samples, samples + bytes / sizeof(float));
        } else {
            recording->pending.resize(recording->pending.size() + bytes / sizeof(float), 0.0f);
        }
        pa_stream_drop(stream);
    }
    std::lock_guard<std::mutex> lock(self->mMutex);
    recording->frames += recording->pending.size();
    const double position = static_cast<double>(recording->frames) / kRate;
    recording->start = std::min(recording->start, arrived - position);
    recording->detector.Feed(recording->pending.data(), recording->pending.size(), position);
}

}  // namespace corvane::bench
