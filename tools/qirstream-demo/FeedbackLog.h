#pragma once

#include "qirstream/model/FeedbackMessage.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <vector>

namespace qirstream_demo {

// Prints every feedback message as "REQUEST_TYPE_...: ID_..." and keeps the (request type, id)
// pairs so that the demo can wait for the end of a procedure. Messages arrive on the SDK's
// threads, inside its delivery: the log only records, prints and wakes waiters.
class FeedbackLog {
public:
    struct Entry {
        qirstream::FeedbackMessage::RequestType requestType;
        qirstream::FeedbackMessage::Id id;
    };
    using Predicate = std::function<bool(const Entry&)>;

    explicit FeedbackLog(std::FILE* out);

    void OnMessage(const qirstream::FeedbackMessage& message);

    // The number of messages so far: a mark from which to wait for later ones.
    std::size_t Mark() const;
    // Waits until a message after the mark satisfies the predicate; false on time-out.
    bool WaitFor(std::size_t mark, const Predicate& predicate, std::chrono::milliseconds timeout) const;
    bool SeenSince(std::size_t mark, const Predicate& predicate) const;

private:
    bool FindLocked(std::size_t mark, const Predicate& predicate) const;

    std::FILE* out_;
    mutable std::mutex mMutex;
    mutable std::condition_variable mChanged;
    std::vector<Entry> mEntries;
};

}  // namespace qirstream_demo
