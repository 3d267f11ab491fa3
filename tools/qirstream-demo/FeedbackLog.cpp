#include "FeedbackLog.h"

#include <algorithm>

namespace qirstream_demo {

using qirstream::FeedbackMessage;

FeedbackLog::FeedbackLog(std::FILE* out) : out_(out) {}

void FeedbackLog::OnMessage(const FeedbackMessage& message) {
    const std::string requestType = FeedbackMessage::RequestTypeName(message.GetRequestType());
    const std::string id = FeedbackMessage::IdName(message.GetId());
    std::lock_guard<std::mutex> lock(mMutex);
    std::fprintf(out_, "%s: %s\n", requestType.c_str(), id.c_str());
    std::fflush(out_);
    mEntries.push_back({message.GetRequestType(), message.GetId()});
    mChanged.notify_all();
}

std::size_t FeedbackLog::Mark() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEntries.size();
}

bool FeedbackLog::WaitFor(std::size_t mark, const Predicate& predicate, std::chrono::milliseconds timeout) const {
    std::unique_lock<std::mutex> lock(mMutex);
    return mChanged.wait_for(lock, timeout, [&] { return FindLocked(mark, predicate); });
}

bool FeedbackLog::SeenSince(std::size_t mark, const Predicate& predicate) const {
    std::lock_guard<std::mutex> lock(mMutex);
    return FindLocked(mark, predicate);
}

bool FeedbackLog::FindLocked(std::size_t mark, const Predicate& predicate) const {
    if (mark >= mEntries.size()) {
        return false;
    }
    return std::any_of(mEntries.begin() + static_cast<std::ptrdiff_t>(mark), mEntries.end(), predicate);
}

}  // namespace qirstream_demo
