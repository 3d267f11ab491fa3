#include "qirstream/bridge/HttpRequestInfo.h"

namespace qirstream {

HttpRequestInfo::HttpRequestInfo(const std::string& method, const std::string& url, const std::string& body)
    : Url(url)
    , Method(method)
    , Body(body)
{
}

void HttpRequestInfo::Finish()
{
    {
        std::lock_guard<std::mutex> lock(mutex);
        finished = true;
        inFlight = false;
        finishedChanged.notify_all();
    }
    if (Callback) {
        Callback();
    }
}

void HttpRequestInfo::WaitUntilFinished()
{
    std::unique_lock<std::mutex> lock(mutex);
    finishedChanged.wait(lock, [this] { return finished; });
}

bool HttpRequestInfo::IsFinished() const
{
    std::lock_guard<std::mutex> lock(mutex);
    return finished;
}

bool HttpRequestInfo::TryStart()
{
    std::lock_guard<std::mutex> lock(mutex);
    if (inFlight) {
        return false;
    }
    inFlight = true;
    finished = false;
    return true;
}

} // namespace qirstream
