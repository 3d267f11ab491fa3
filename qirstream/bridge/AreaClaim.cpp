#include "qirstream/bridge/AreaClaim.h"

#include "qirstream/bridge/IBridgeHttpClient.h"
#include "qirstream/model/Bridge.h"

#include <algorithm>
#include <utility>

namespace qirstream {

std::shared_ptr<HttpRequestInfo> AreaClaim::Send(IBridgeHttpClient& client, const std::shared_ptr<Bridge>& bridge,
                                                 const std::string& url, const std::string& body, bool start,
                                                 int timeoutSeconds)
{
    std::optional<Clock::time_point> giveUp;
    {
        std::lock_guard<std::mutex> lock(mutex);
        giveUp = GiveUpTime(start);
    }
    if (giveUp && Clock::now() >= *giveUp) {
        return nullptr;
    }
    std::shared_ptr<HttpRequestInfo> record;
    const auto self = shared_from_this();
    const int id = client.ExecuteHttpRequestAsync(
        bridge, "PUT", url, body, {}, false,
        [&record, &giveUp, self, timeoutSeconds](const std::shared_ptr<HttpRequestInfo>& request) {
            if (timeoutSeconds > 0) {
                Limit(*request, timeoutSeconds);
            }
            if (giveUp) {
                Limit(*request, BoundSeconds);
            }
            request->SetCallback([self] { self->Wake(); });
            record = request;
        });
    if (id == -1) {
        return record; // never started
    }
    std::unique_lock<std::mutex> lock(mutex);
    while (!record->IsFinished()) {
        const auto until = GiveUpTime(start);
        if (!until) {
            changed.wait(lock);
        } else if (Clock::now() < *until) {
            changed.wait_until(lock, *until);
        } else {
            lock.unlock();
            client.CancelHttpRequest(id);
            record->WaitUntilFinished();
            return record;
        }
    }
    return record;
}

void AreaClaim::Limit(HttpRequestInfo& request, int seconds)
{
    request.SetConnectTimeout(std::min(request.GetConnectTimeout(), seconds));
    request.SetRequestTimeout(std::min(request.GetRequestTimeout(), seconds));
}

bool AreaClaim::Bound()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (deadline) {
        return false;
    }
    deadline = Clock::now() + std::chrono::seconds(BoundSeconds);
    changed.notify_all();
    return true;
}

void AreaClaim::Lift()
{
    std::lock_guard<std::mutex> lock(mutex);
    deadline.reset();
    refusedStop.reset();
    givenUpStart.reset();
    givenUpUnbounded.clear();
}

bool AreaClaim::IsBounded() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return deadline.has_value();
}

std::optional<AreaClaim::Clock::time_point> AreaClaim::GiveUpTime(bool start) const
{
    if (!deadline) {
        return std::nullopt;
    }
    return start ? *deadline - std::chrono::seconds(BoundSeconds) : *deadline;
}

void AreaClaim::Wake()
{
    std::lock_guard<std::mutex> lock(mutex);
    changed.notify_all();
}

void AreaClaim::SetLeftClaimed(std::vector<std::string> groupIds)
{
    std::lock_guard<std::mutex> lock(mutex);
    leftClaimed = std::move(groupIds);
}

void AreaClaim::ForgetLeftClaimed()
{
    SetLeftClaimed({});
}

bool AreaClaim::HasLeftClaimed() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return !leftClaimed.empty();
}

std::vector<std::string> AreaClaim::LeftClaimed() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return leftClaimed;
}

void AreaClaim::KeepLeftClaimed(const std::string& groupId)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(leftClaimed.begin(), leftClaimed.end(), groupId) == leftClaimed.end()) {
        leftClaimed.push_back(groupId);
    }
}

void AreaClaim::NoteReleased(const std::string& groupId)
{
    std::lock_guard<std::mutex> lock(mutex);
    std::erase(leftClaimed, groupId);
}

void AreaClaim::NoteStartGivenUp(const Bridge& bridge)
{
    auto copy = bridge.Clone();
    std::lock_guard<std::mutex> lock(mutex);
    givenUpStart = std::move(copy);
}

std::shared_ptr<Bridge> AreaClaim::AwaitBoundEndAfterGivenUpStart()
{
    std::unique_lock<std::mutex> lock(mutex);
    if (!givenUpStart || !deadline) {
        return nullptr;
    }
    const auto end = *deadline;
    changed.wait_until(lock, end, [end] { return Clock::now() >= end; });
    deadline = Clock::now() + std::chrono::seconds(LastStopSeconds);
    // This stop is sent again on purpose: a refusal of the one before must not hold it back.
    refusedStop.reset();
    return std::exchange(givenUpStart, nullptr);
}

void AreaClaim::NoteStartGivenUpUnbounded(const std::string& groupId)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (std::find(givenUpUnbounded.begin(), givenUpUnbounded.end(), groupId) == givenUpUnbounded.end()) {
        givenUpUnbounded.push_back(groupId);
    }
}

std::vector<std::string> AreaClaim::StartsGivenUpUnbounded() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return givenUpUnbounded;
}

void AreaClaim::NoteStopRefused(const std::string& groupId)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (deadline) {
        refusedStop = groupId;
    }
}

bool AreaClaim::IsStopRefused(const std::string& groupId) const
{
    std::lock_guard<std::mutex> lock(mutex);
    return deadline && refusedStop == groupId;
}

} // namespace qirstream
