#include "qirstream/bridge/AreaClaim.h"

#include "qirstream/bridge/IBridgeHttpClient.h"
#include "qirstream/model/Bridge.h"

namespace qirstream {

std::shared_ptr<HttpRequestInfo> AreaClaim::Send(IBridgeHttpClient& client, const std::shared_ptr<Bridge>& bridge,
                                                 const std::string& url, const std::string& body, bool start)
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
        bridge, "PUT", url, body, {}, false, [&record, &giveUp, self](const std::shared_ptr<HttpRequestInfo>& request) {
            if (giveUp) {
                request->SetConnectTimeout(BoundSeconds);
                request->SetRequestTimeout(BoundSeconds);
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

void AreaClaim::NoteUnreleased(const Bridge& bridge)
{
    auto copy = bridge.Clone();
    std::lock_guard<std::mutex> lock(mutex);
    unreleased = std::move(copy);
}

void AreaClaim::NoteReleased(const std::string& groupId)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (unreleased && unreleased->GetSelectedGroup() == groupId) {
        unreleased.reset();
    }
}

std::shared_ptr<Bridge> AreaClaim::Unreleased() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return unreleased;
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
