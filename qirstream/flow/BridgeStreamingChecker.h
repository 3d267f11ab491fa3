#pragma once

#include "qirstream/bridge/IBridgeHttpClient.h"
#include "qirstream/bridge/IBridgeStreamingChecker.h"
#include "qirstream/model/FeedbackMessage.h"
#include "qirstream/retrieval/IConfigRetriever.h"
#include "qirstream/retrieval/StreamWatchdog.h"
#include "support/http/HttpRequestExecutor.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace qirstream {

// Version 2 bridges: one authenticated GET of "/auth/v1" (through the event stream first when
// the bridge is not marked connected). Version 1 bridges: a full re-read compared with the
// stored record. At most one check runs at a time.
class BridgeStreamingChecker : public IBridgeStreamingChecker,
                               public std::enable_shared_from_this<BridgeStreamingChecker> {
public:
    BridgeStreamingChecker(std::shared_ptr<IConfigRetriever> retriever, std::shared_ptr<IBridgeHttpClient> httpClient,
                           std::shared_ptr<support::HttpRequestExecutor> executor = nullptr);
    ~BridgeStreamingChecker() override;

    void Check(std::shared_ptr<Bridge> bridge) override;
    void SetFeedbackMessageCallback(const std::function<void(const FeedbackMessage&)>& callback) override;
    bool ReportConnectionLost(std::shared_ptr<Bridge> bridge) override;
    void SetCheckAnsweredCallback(const std::function<void()>& callback) override;

    // The changes from the old to the new record of one bridge, in a fixed order.
    static std::vector<FeedbackMessage::Id> CompareBridges(const std::shared_ptr<Bridge>& oldBridge,
                                                           const std::shared_ptr<Bridge>& newBridge);

private:
    void OpenEventStream(const std::shared_ptr<Bridge>& bridge, std::uint64_t check);
    void OnEventStreamData(const support::HttpRequestError& error, const support::IHttpResponse& response,
                           const std::shared_ptr<Bridge>& bridge, std::uint64_t check);
    void CheckInternal(const std::shared_ptr<Bridge>& bridge, std::uint64_t check);
    // Ends a Vorn v2 check once: true for the first caller only.
    void WatchFirstData(const std::shared_ptr<Bridge>& bridge, std::uint64_t check);
    void StopWatchingFirstData();
    void OnEventStreamSilent(const std::shared_ptr<Bridge>& bridge, std::uint64_t check);
    void Fail(const std::string& reason, const std::shared_ptr<Bridge>& bridge);
    bool Close(std::uint64_t check);
    void Conclude(const support::IHttpResponse& response, const support::HttpRequestError& error,
                  const std::shared_ptr<Bridge>& bridge, std::uint64_t check);
    void HandleCheckResponse(const support::IHttpResponse& response, const support::HttpRequestError& error,
                             const std::shared_ptr<Bridge>& bridge);
    // These change the bridge record and add the reports of the change, made once the check is over.
    void SetConnectionLost(const std::shared_ptr<Bridge>& bridge, std::vector<FeedbackMessage::Id>& reports);
    static bool IsKeyRefused(const support::IHttpResponse& response, const support::HttpRequestError& error);
    void MarkKeyRefused(int status, const std::shared_ptr<Bridge>& bridge, std::vector<FeedbackMessage::Id>& reports);
    // Marks a session the bridge record shows as ended.
    void EndSession(const std::shared_ptr<Bridge>& bridge, std::vector<FeedbackMessage::Id>& reports);
    void CancelEventStreamRequest();
    void Report(FeedbackMessage::Id id, const std::shared_ptr<Bridge>& bridge);
    void ReportCheckAnswered();
    bool TakeIdle();
    void ReleaseIdle();
    void ReleaseIdleAndReport(const std::vector<FeedbackMessage::Id>& reports, const std::shared_ptr<Bridge>& bridge);
    std::shared_ptr<support::HttpRequest> TakeAuthRequest();

    std::shared_ptr<IConfigRetriever> retriever;
    std::shared_ptr<IBridgeHttpClient> httpClient;
    std::shared_ptr<support::HttpRequestExecutor> executor;
    // Reports run under the callback's mutex, so that replacing the callback waits for a report in
    // progress: the owner clears it before it goes. Recursive, since a report may lead to another
    // on the same thread.
    std::recursive_mutex callbackMutex;
    std::function<void(const FeedbackMessage&)> feedbackCallback;
    std::function<void()> checkAnsweredCallback;
    // The open event stream. A stream whose id is not known yet when the check ends is cancelled
    // as soon as its id arrives.
    std::mutex streamMutex;
    int eventStreamRequestId = -1;
    bool streamOpening = false;
    bool cancelWhenOpened = false;
    // How long an opened event stream may stay silent before the check gives the bridge up.
    static constexpr std::chrono::milliseconds EventStreamSilenceLimit{5000};
    std::unique_ptr<StreamWatchdog> firstDataWatchdog;
    // The latest "/auth/v1" request, cancelled when the checker goes.
    std::shared_ptr<support::HttpRequest> authRequest;
    // One "/auth/v1" request per check, however many pieces of data the stream delivers.
    std::atomic<bool> authStarted{false};
    // Vorn v2 checks are numbered; the running one is open until its first verdict.
    std::atomic<std::uint64_t> lastCheck{0};
    std::atomic<std::uint64_t> openCheck{0};
    std::atomic<bool> idle{true};
};

} // namespace qirstream
