#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace bridgesim {

// Hands the bridge's events to every open event stream, framed as server-sent events.
class EventHub {
public:
    enum class Ending { None, Close, Reset };

    class Subscriber {
    public:
        // Waits up to `timeout` for the next piece of text; false when none is due. `ending` tells
        // the stream to finish (Close) or to abort the connection (Reset).
        bool next(std::string& chunk, Ending& ending, std::chrono::milliseconds timeout);
        Ending ending();

    private:
        friend class EventHub;
        struct Piece {
            std::string text;
            std::chrono::steady_clock::time_point due;
        };
        std::mutex mMutex;
        std::condition_variable mWake;
        std::deque<Piece> pieces_;
        Ending ending_ = Ending::None;
    };

    // What the bridge announces within `moment` of a first announcement leaves in one message, as
    // a bridge batches what changes in one moment (a zone and the scenes made for it, say).
    explicit EventHub(std::chrono::milliseconds moment);
    ~EventHub();
    EventHub(const EventHub&) = delete;
    EventHub& operator=(const EventHub&) = delete;

    std::shared_ptr<Subscriber> subscribe();
    void unsubscribe(const std::shared_ptr<Subscriber>& subscriber);
    size_t subscriberCount();

    // The bridge's own announcements (its state changed): gathered for a moment, then sent in one
    // message.
    void announce(const std::vector<std::string>& eventObjects);

    // Frames one message ("id: ...", "data: [events]") and sends it to every stream at once, after
    // the announcements gathered so far. With splitAt > 0 the message leaves in two pieces, the
    // second `gap` later.
    void publish(const std::vector<std::string>& eventObjects, size_t splitAt = 0,
                 std::chrono::milliseconds gap = std::chrono::milliseconds(0));
    void publishDataArray(const std::string& dataArray, size_t splitAt = 0,
                          std::chrono::milliseconds gap = std::chrono::milliseconds(0));
    void publishRaw(const std::string& text);
    void endAll(Ending ending);

    static std::string makeEvent(const std::string& type, const std::vector<std::string>& resources);

private:
    void deliver(const std::vector<std::string>& pieces, std::chrono::milliseconds gap);
    void sendGathered();
    void gatherLoop();
    std::string nextMessageId();

    std::mutex mMutex;
    std::vector<std::shared_ptr<Subscriber>> subscribers_;
    uint64_t counter_ = 0;

    // Announcements waiting for their moment to end; gatherMutex_ is taken before mMutex.
    std::mutex gatherMutex_;
    std::condition_variable gatherWake_;
    std::vector<std::string> gathered_;
    const std::chrono::milliseconds moment_;
    std::chrono::steady_clock::time_point momentEnds_{};
    bool stopping_ = false;
    std::thread gatherer_;
};

}  // namespace bridgesim
