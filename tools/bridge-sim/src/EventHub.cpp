#include "EventHub.h"

#include <algorithm>
#include <ctime>

#include "ResourceIds.h"

namespace bridgesim {

bool EventHub::Subscriber::next(std::string& chunk, Ending& ending, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(mMutex);
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        ending = ending_;
        if (ending_ != Ending::None)
            return false;
        const auto now = std::chrono::steady_clock::now();
        if (!pieces_.empty() && pieces_.front().due <= now) {
            chunk = std::move(pieces_.front().text);
            pieces_.pop_front();
            return true;
        }
        if (now >= deadline)
            return false;
        auto until = deadline;
        if (!pieces_.empty())
            until = std::min(until, pieces_.front().due);
        mWake.wait_until(lock, until);
    }
}

EventHub::Ending EventHub::Subscriber::ending() {
    std::lock_guard<std::mutex> lock(mMutex);
    return ending_;
}

EventHub::EventHub(std::chrono::milliseconds moment) : moment_(moment), gatherer_([this] { gatherLoop(); }) {}

EventHub::~EventHub() {
    {
        std::lock_guard<std::mutex> lock(gatherMutex_);
        stopping_ = true;
    }
    gatherWake_.notify_all();
    gatherer_.join();
}

void EventHub::announce(const std::vector<std::string>& eventObjects) {
    if (eventObjects.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(gatherMutex_);
        if (gathered_.empty())
            momentEnds_ = std::chrono::steady_clock::now() + moment_;
        gathered_.insert(gathered_.end(), eventObjects.begin(), eventObjects.end());
    }
    gatherWake_.notify_all();
}

void EventHub::gatherLoop() {
    std::unique_lock<std::mutex> lock(gatherMutex_);
    while (!stopping_) {
        if (gathered_.empty()) {
            gatherWake_.wait(lock);
        } else if (gatherWake_.wait_until(lock, momentEnds_) == std::cv_status::timeout) {
            lock.unlock();
            sendGathered();
            lock.lock();
        }
    }
}

void EventHub::sendGathered() {
    std::lock_guard<std::mutex> lock(gatherMutex_);
    if (gathered_.empty())
        return;
    std::string array = "[";
    for (size_t i = 0; i < gathered_.size(); ++i)
        array += (i ? "," : "") + gathered_[i];
    gathered_.clear();
    const std::string message = "id: " + nextMessageId() + "\ndata: " + array + "]\n\n";
    deliver({message}, std::chrono::milliseconds(0));
}

std::shared_ptr<EventHub::Subscriber> EventHub::subscribe() {
    auto subscriber = std::make_shared<Subscriber>();
    std::lock_guard<std::mutex> lock(mMutex);
    subscribers_.push_back(subscriber);
    return subscriber;
}

void EventHub::unsubscribe(const std::shared_ptr<Subscriber>& subscriber) {
    std::lock_guard<std::mutex> lock(mMutex);
    subscribers_.erase(std::remove(subscribers_.begin(), subscribers_.end(), subscriber), subscribers_.end());
}

size_t EventHub::subscriberCount() {
    std::lock_guard<std::mutex> lock(mMutex);
    return subscribers_.size();
}

void EventHub::publish(const std::vector<std::string>& eventObjects, size_t splitAt, std::chrono::milliseconds gap) {
    std::string array = "[";
    for (size_t i = 0; i < eventObjects.size(); ++i)
        array += (i ? "," : "") + eventObjects[i];
    publishDataArray(array + "]", splitAt, gap);
}

void EventHub::publishDataArray(const std::string& dataArray, size_t splitAt, std::chrono::milliseconds gap) {
    sendGathered();
    const std::string message = "id: " + nextMessageId() + "\ndata: " + dataArray + "\n\n";
    if (splitAt == 0 || splitAt >= message.size()) {
        deliver({message}, gap);
    } else {
        deliver({message.substr(0, splitAt), message.substr(splitAt)}, gap);
    }
}

void EventHub::publishRaw(const std::string& text) {
    sendGathered();
    deliver({text}, std::chrono::milliseconds(0));
}

void EventHub::deliver(const std::vector<std::string>& pieces, std::chrono::milliseconds gap) {
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& subscriber : subscribers_) {
        std::lock_guard<std::mutex> subscriberLock(subscriber->mMutex);
        auto due = std::chrono::steady_clock::now();
        for (const auto& piece : pieces) {
            subscriber->pieces_.push_back({piece, due});
            due += gap;
        }
        subscriber->mWake.notify_all();
    }
}

void EventHub::endAll(Ending ending) {
    sendGathered();
    std::lock_guard<std::mutex> lock(mMutex);
    for (const auto& subscriber : subscribers_) {
        std::lock_guard<std::mutex> subscriberLock(subscriber->mMutex);
        subscriber->ending_ = ending;
        subscriber->mWake.notify_all();
    }
}

std::string EventHub::nextMessageId() {
    std::lock_guard<std::mutex> lock(mMutex);
    return std::to_string(std::time(nullptr)) + ":" + std::to_string(counter_++);
}

std::string EventHub::makeEvent(const std::string& type, const std::vector<std::string>& resources) {
    char stamp[32];
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%dT%H:%M:%SZ", &utc);
    std::string data = "[";
    for (size_t i = 0; i < resources.size(); ++i)
        data += (i ? "," : "") + resources[i];
    data += "]";
    const std::string id = ResourceIds::randomHex(16, false);
    const std::string uuid = id.substr(0, 8) + "-" + id.substr(8, 4) + "-" + id.substr(12, 4) + "-" + id.substr(16, 4) +
                             "-" + id.substr(20, 12);
    return std::string("{\"creationtime\":\"") + stamp + "\",\"data\":" + data + ",\"id\":\"" + uuid +
           "\",\"type\":\"" + type + "\"}";
}

}  // namespace bridgesim
