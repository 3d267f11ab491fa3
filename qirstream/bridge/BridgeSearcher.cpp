#include "qirstream/bridge/BridgeSearcher.h"

#include "qirsdk/core/BridgeDiscoveryCheckIpTask.h"
#include "qirstream/bridge/IBridgeHttpClient.h"
#include "qirstream/model/Bridge.h"
#include "support/log/Log.h"
#include "support/threads/Timer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace qirstream {

namespace {

using Option = qirsdk::IBridgeDiscovery::Option;
using support::HttpRequestError;

// The verifying request carries no credential; a bridge that stalls it costs the search at most this.
constexpr int VerifyConnectTimeoutSeconds = 10;
constexpr int VerifyRequestTimeoutSeconds = 15;
// Once one bridge is verified, the candidates still being checked that have not shown themselves to
// be bridges get this long: a device that stalls its check must not hold back the bridges that
// answered. One whose handshake verified keeps the request's own time-outs: it is a bridge, maybe
// the user's own, only slower than another one.
constexpr std::uint32_t VerifiedGraceMs = 2000;

void LogLeftOut(const Bridge& bridge, const std::string& why)
{
    support::log::Log::instance << support::log::Component::Network << support::log::Level::Warning
                                << "BridgeSearcher: bridge " << bridge.GetId() << " at " << bridge.GetIpAddress()
                                << " left out of the search: " << why << support::log::endl;
}

void LogLeftOut(const Bridge& bridge, const HttpRequestError& error)
{
    const bool certificate = error.get_code() == HttpRequestError::SSL_ERROR;
    LogLeftOut(bridge, std::string(certificate ? "its certificate could not be verified"
                                               : "it did not answer a verified request") +
                           " (" + error.get_message() + ")");
}

std::shared_ptr<Bridge> MakeBridge(const qirsdk::BridgeDiscoveryResult& result,
                                   const std::shared_ptr<BridgeSettings>& settings)
{
    auto bridge = std::make_shared<Bridge>(settings);
    bridge->SetId(std::string(result.get_unique_id()));
    bridge->SetAddress(std::string(result.get_ip()));
    bridge->SetIsValidIp(true);
    bridge->SetApiversion(std::string(result.get_api_version()));
    bridge->SetModelId(std::string(result.get_model_id()));
    bridge->SetName(std::string(result.get_name()));
    bridge->SetSwversion(std::string(result.get_sw_version()));
    bridge->SetIsFactoryNew(result.is_factory_new());
    return bridge;
}

} // namespace

// The verification of one search's bridges: one request per bridge, all at once. It reports once,
// when every request has ended; a short grace after the first bridge was verified it cuts the
// requests whose TLS handshake has not verified a bridge's certificate, and waits for the others.
// It may outlive the searcher: an abort only abandons it (no report, its requests cancelled).
struct BridgeSearcher::Verification : std::enable_shared_from_this<Verification> {
    // Shown: the handshake verified the certificate, the answer has not come yet.
    enum class Check { Running, Shown, Verified, Failed };

    Verification(ResultCallback callback, std::shared_ptr<BridgeList> found, std::shared_ptr<IBridgeHttpClient> client)
        : report(std::move(callback))
        , bridges(std::move(found))
        , http(std::move(client))
        , checks(bridges->size(), Check::Running)
        , requests(bridges->size(), -1)
        , running(bridges->size())
    {
    }

    void Start()
    {
        std::weak_ptr<Verification> self = weak_from_this();
        for (std::size_t index = 0; index < bridges->size(); ++index) {
            const auto& bridge = (*bridges)[index];
            // Checked against the bridge roots and the bridge's id whatever the request would carry.
            const int sent = http->ExecuteHttpRequestAsync(
                bridge, "GET", bridge->GetConfigUrl(), "",
                [self, index](const HttpRequestError& error, const support::IHttpResponse&) {
                    if (auto verification = self.lock()) {
                        verification->Done(index, error);
                    }
                },
                false,
                [self, index](std::shared_ptr<HttpRequestInfo> request) {
                    request->SetVerifiedConnectionCallback([self, index] {
                        if (auto verification = self.lock()) {
                            verification->Shown(index);
                        }
                    });
                    request->SetSslVerificationEnabled(true);
                    request->SetConnectTimeout(VerifyConnectTimeoutSeconds);
                    request->SetRequestTimeout(VerifyRequestTimeoutSeconds);
                    // A bridge's configuration is small; the discovery probe keeps as little of it.
                    request->SetMaxResponseSize(qirsdk::BridgeDiscoveryCheckIpTask::max_body_size);
                });
            if (sent == -1) {
                Done(index, HttpRequestError("the request could not be sent", HttpRequestError::CANCELED));
                continue;
            }
            std::unique_lock<std::mutex> lock(mutex);
            requests[index] = sent;
            if (over || !Waiting(checks[index])) {
                // Reported, abandoned or cut while this request was being sent: it is not waited for.
                lock.unlock();
                http->CancelHttpRequest(sent);
            }
        }
    }

    void Abandon()
    {
        std::unique_lock<std::mutex> lock(mutex);
        over = true;
        CancelRequests(lock, WaitedFor());
    }

private:
    static bool Waiting(Check check) { return check == Check::Running || check == Check::Shown; }

    // One bridge's handshake has verified its certificate; its answer is still to come.
    void Shown(std::size_t index)
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!over && checks[index] == Check::Running) {
            checks[index] = Check::Shown;
        }
    }

    // One bridge's request has ended.
    void Done(std::size_t index, const HttpRequestError& error)
    {
        const bool verified = error.get_code() == HttpRequestError::SUCCESS;
        std::unique_lock<std::mutex> lock(mutex);
        if (over || !Waiting(checks[index])) {
            return;
        }
        if (!verified) {
            LogLeftOut(*(*bridges)[index], error);
        }
        checks[index] = verified ? Check::Verified : Check::Failed;
        if (--running == 0) {
            Finish(lock);
        } else if (verified && !grace) {
            std::weak_ptr<Verification> self = weak_from_this();
            grace = std::make_unique<support::Timer>(VerifiedGraceMs, [self] {
                if (auto verification = self.lock()) {
                    verification->GraceOver();
                }
            });
            grace->start();
        }
    }

    // Cuts the candidates that have not shown themselves to be bridges; the report waits for the rest.
    void GraceOver()
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (over) {
            return;
        }
        std::vector<int> cut;
        for (std::size_t index = 0; index < bridges->size(); ++index) {
            if (checks[index] != Check::Running) {
                continue;
            }
            LogLeftOut(*(*bridges)[index], "it had not answered " + std::to_string(VerifiedGraceMs / 1000) +
                                               " s after another bridge was verified");
            checks[index] = Check::Failed;
            --running;
            if (requests[index] != -1) {
                cut.push_back(requests[index]);
            }
        }
        if (running == 0) {
            Finish(lock, std::move(cut));
        } else {
            CancelRequests(lock, std::move(cut));
        }
    }

    // Reports the verified bridges in found order, after cancelling `cancelled` and the requests
    // still waited for.
    void Finish(std::unique_lock<std::mutex>& lock, std::vector<int> cancelled = {})
    {
        over = true;
        auto usable = std::make_shared<BridgeList>();
        for (std::size_t index = 0; index < bridges->size(); ++index) {
            if (checks[index] == Check::Verified) {
                usable->push_back((*bridges)[index]);
            }
        }
        const std::vector<int> waited = WaitedFor();
        cancelled.insert(cancelled.end(), waited.begin(), waited.end());
        CancelRequests(lock, cancelled);
        if (report) {
            report(usable);
        }
    }

    // The requests sent whose end is still waited for; called with the lock held.
    std::vector<int> WaitedFor() const
    {
        std::vector<int> found;
        for (std::size_t index = 0; index < bridges->size(); ++index) {
            if (Waiting(checks[index]) && requests[index] != -1) {
                found.push_back(requests[index]);
            }
        }
        return found;
    }

    // Unlocks: a cancelled request may end at once, and its end takes the lock.
    void CancelRequests(std::unique_lock<std::mutex>& lock, const std::vector<int>& cancelled)
    {
        lock.unlock();
        for (const int request : cancelled) {
            http->CancelHttpRequest(request);
        }
    }

    const ResultCallback report;
    const std::shared_ptr<BridgeList> bridges;
    const std::shared_ptr<IBridgeHttpClient> http;
    std::mutex mutex;
    std::vector<Check> checks;
    std::vector<int> requests; // -1 until sent
    std::size_t running;
    bool over = false; // reported or abandoned
    std::unique_ptr<support::Timer> grace;
};

BridgeSearcher::BridgeSearcher(std::shared_ptr<BridgeSettings> bridgeSettings,
                               std::shared_ptr<IBridgeHttpClient> httpClient)
    : settings(std::move(bridgeSettings))
    , http(std::move(httpClient))
{
}

BridgeSearcher::~BridgeSearcher()
{
    // Released while this object still exists: the discovery reports a running search before
    // its destructor returns, and that report must find a live searcher.
    AbandonVerification();
    TakeDiscovery().reset();
}

void BridgeSearcher::SearchNew(ResultCallback callback)
{
    SearchNew(false, std::move(callback));
}

void BridgeSearcher::SearchNew(bool useIpScan, ResultCallback callback)
{
    std::shared_ptr<qirsdk::BridgeDiscovery> started;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (discovery) {
            return;
        }
        resultCallback = std::move(callback);
        discovery = std::make_shared<qirsdk::BridgeDiscovery>();
        started = discovery;
    }
    if (useIpScan) {
        started->search(Option::MDNS | Option::NUPNP | Option::IPSCAN, this);
    } else {
        started->search(this);
    }
}

std::shared_ptr<qirsdk::BridgeDiscovery> BridgeSearcher::TakeDiscovery()
{
    std::lock_guard<std::mutex> lock(mutex);
    return std::move(discovery);
}

void BridgeSearcher::AbandonVerification()
{
    std::shared_ptr<Verification> abandoned;
    {
        std::lock_guard<std::mutex> lock(mutex);
        abandoned = std::move(verifying);
    }
    if (abandoned) {
        abandoned->Abandon();
    }
}

void BridgeSearcher::Abort()
{
    AbandonVerification();
    auto running = TakeDiscovery();
    if (running) {
        running->stop();
    }
}

void BridgeSearcher::on_search_result(const std::vector<std::shared_ptr<qirsdk::BridgeDiscoveryResult>>& results,
                                      qirsdk::BridgeDiscoveryReturnCode code)
{
    ResultCallback callback;
    {
        std::lock_guard<std::mutex> lock(mutex);
        if (!discovery) {
            return;
        }
        callback = resultCallback;
    }
    auto bridges = std::make_shared<BridgeList>();
    if (code == qirsdk::BridgeDiscoveryReturnCode::SUCCESS) {
        for (const auto& result : results) {
            if (result) {
                bridges->push_back(MakeBridge(*result, settings));
            }
        }
    }
    if (bridges->empty()) {
        if (callback) {
            callback(bridges);
        }
        return;
    }
    auto verification = std::make_shared<Verification>(std::move(callback), bridges, http);
    {
        std::lock_guard<std::mutex> lock(mutex);
        verifying = verification;
    }
    verification->Start();
}

} // namespace qirstream
