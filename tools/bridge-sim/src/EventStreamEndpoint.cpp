#include "EventStreamEndpoint.h"

#include "SocketActions.h"
#include "V2Api.h"

#include <optional>

namespace bridgesim {

namespace {
constexpr std::chrono::milliseconds kPollInterval(100);

// Ends the stream as the control API asked: true after a normal close, false after a reset, and
// nothing while it goes on.
std::optional<bool> endStream(EventHub::Ending ending, httplib::DataSink& sink, const SSL* ssl) {
    if (ending == EventHub::Ending::Close) {
        sink.done();
        return true;
    }
    if (ending == EventHub::Ending::Reset) {
        SocketActions::reset(ssl);
        return false;
    }
    return std::nullopt;
}
}  // namespace

EventStreamEndpoint::EventStreamEndpoint(BridgeState& state, EventHub& hub, StopSignal& stop)
    : mState(state), hub_(hub), stop_(stop) {}

void EventStreamEndpoint::handle(const httplib::Request& request, httplib::Response& response, int firstBytesMs) {
    const BridgeModel model = mState.snapshot();
    if (!model.findApplication(request.get_header_value(V2Api::kKeyHeader))) {
        const HttpReply reply = V2Api::errorReply(403, "unauthorized user");
        response.status = reply.status;
        response.set_content(reply.body, reply.contentType);
        return;
    }
    struct Progress {
        std::chrono::steady_clock::time_point opened = std::chrono::steady_clock::now();
        bool greeted = false;
    };
    auto subscriber = hub_.subscribe();
    auto progress = std::make_shared<Progress>();
    const SSL* ssl = request.ssl;
    response.status = 200;
    response.set_header("Cache-Control", "no-cache");
    response.set_chunked_content_provider(
        "text/event-stream",
        [this, subscriber, ssl, progress, firstBytesMs](size_t, httplib::DataSink& sink) {
            if (stop_.stopping()) {
                sink.done();
                return true;
            }
            if (SocketActions::peerGone(ssl))
                return false;
            if (!progress->greeted) {
                const bool silent = firstBytesMs < 0;
                if (silent ||
                    std::chrono::steady_clock::now() - progress->opened < std::chrono::milliseconds(firstBytesMs)) {
                    if (const auto ended = endStream(subscriber->ending(), sink, ssl))
                        return *ended;
                    auto wait = kPollInterval;
                    if (!silent) {
                        const auto due = progress->opened + std::chrono::milliseconds(firstBytesMs);
                        wait = std::min(wait, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  due - std::chrono::steady_clock::now()) +
                                                  std::chrono::milliseconds(1));
                    }
                    stop_.waitFor(wait);
                    return true;
                }
                progress->greeted = true;
                return sink.write(": hi\n\n", 6);
            }
            std::string chunk;
            EventHub::Ending ending = EventHub::Ending::None;
            if (subscriber->next(chunk, ending, kPollInterval))
                return sink.write(chunk.data(), chunk.size());
            return endStream(ending, sink, ssl).value_or(true);
        },
        [this, subscriber](bool) { hub_.unsubscribe(subscriber); });
}

}  // namespace bridgesim
