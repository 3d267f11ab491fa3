#include "support/http/HttpMonitor.h"

#include <mutex>
#include <unordered_set>

#include "support/http/Monitor.h"

namespace support {

namespace {

using ObserverSet = std::unordered_set<HttpMonitorObserver*>;

// Never destroyed: an answer delivered on a pool thread while the process exits (the HTTP
// client cancels what still runs when it is released at exit) still finds the list.
Monitor<ObserverSet, std::recursive_mutex>& observers() {
    static auto& list = *new Monitor<ObserverSet, std::recursive_mutex>();
    return list;
}

// Calls every observer on a copy of the list, so that changes made by an observer during the
// pass do not disturb it; the lock stays held for the whole pass.
template <typename F>
void for_each_observer(F&& notify) {
    observers().exec([&](ObserverSet& list) {
        if (list.empty()) {
            return;
        }
        const ObserverSet copy(list);
        for (HttpMonitorObserver* observer : copy) {
            notify(*observer);
        }
    });
}

// Built during static initialisation, as the list must exist before any request runs.
const bool observers_constructed = (observers(), true);

}  // namespace

void HttpMonitor::add_observer(HttpMonitorObserver* observer) {
    observers().exec([observer](ObserverSet& list) { list.insert(observer); });
}

void HttpMonitor::remove_observer(HttpMonitorObserver* observer) {
    observers().exec([observer](ObserverSet& list) { list.erase(observer); });
}

void HttpMonitor::notify_request_performed(const IHttpRequest& request, int result) {
    for_each_observer([&](HttpMonitorObserver& observer) { observer.request_performed(request, result); });
}

void HttpMonitor::notify_response_received(const HttpRequestError& error, const IHttpResponse& response) {
    for_each_observer([&](HttpMonitorObserver& observer) { observer.response_received(response, error); });
}

}  // namespace support
