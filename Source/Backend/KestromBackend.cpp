#include "Source/Backend/KestromBackend.h"

#include "Source/Backend/IUpdateClient.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/Versions.h"
#include "support/http/HttpRequest.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <thread>

namespace Backend {

namespace {

using support::HttpRequestError;
using support::IHttpResponse;
using namespace std::chrono_literals;

constexpr uint32_t kAnyVersion = 999999999;
// The beta query: as long as any request's default.
constexpr std::chrono::seconds kBetaConnectTimeout{10};

// A check bounded as a whole lets the beta query before it take all of its time but a second,
// which is left for the update lookup.
std::optional<std::chrono::seconds> BetaQueryBound(std::optional<std::chrono::seconds> finishWithin) {
    if (!finishWithin) {
        return std::nullopt;
    }
    return std::max(1s, *finishWithin - 1s);
}

// What is left of a bounded check's time for its update lookup once the beta query is over: at
// least a second (a time-out of 0 would mean none).
std::optional<std::chrono::seconds> TimeLeft(std::optional<std::chrono::steady_clock::time_point> deadline) {
    if (!deadline) {
        return std::nullopt;
    }
    return std::max(1s, std::chrono::ceil<std::chrono::seconds>(*deadline - std::chrono::steady_clock::now()));
}

// A request connects within its own time; one bounded as a whole also ends within the bound, its
// connection included. An unbounded one keeps the whole transfer's time it was made with.
void BoundRequest(support::HttpRequest& request, std::chrono::seconds connectTimeout,
                  std::optional<std::chrono::seconds> finishWithin) {
    if (finishWithin) {
        connectTimeout = std::min(connectTimeout, *finishWithin);
        request.set_request_timeout(static_cast<int>(finishWithin->count()));
    }
    request.set_connect_timeout(static_cast<int>(connectTimeout.count()));
}

uint32_t BuildNumber(const std::string& appVersion) {
    uint32_t major = 0, minor = 0, patch = 0, build = 0;
    Util::ParseVersion(appVersion, major, minor, patch, build);
    return build;
}

// Query values are percent-encoded: a support code must not be able to add parameters.
std::string EncodeQueryValue(const std::string& value) {
    static const char* const hex = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            encoded += static_cast<char>(c);
        } else {
            encoded += '%';
            encoded += hex[c >> 4];
            encoded += hex[c & 15];
        }
    }
    return encoded;
}

bool Failed(const HttpRequestError& error, const IHttpResponse& response) {
    return error.get_code() != HttpRequestError::SUCCESS || response.get_status_code() != 200;
}

uint32_t ReadUint32(const rapidjson::Value& value) {
    if (value.IsUint())
        return value.GetUint();
    if (value.IsInt())
        return static_cast<uint32_t>(value.GetInt());
    if (value.IsInt64())
        return static_cast<uint32_t>(value.GetInt64());
    if (value.IsUint64())
        return static_cast<uint32_t>(value.GetUint64());
    return static_cast<uint32_t>(static_cast<int64_t>(value.GetDouble()));
}

std::string ReadString(const rapidjson::Value& object, const char* name) {
    auto member = object.FindMember(name);
    if (member == object.MemberEnd() || !member->value.IsString())
        return {};
    return std::string(member->value.GetString(), member->value.GetStringLength());
}

// The "updates" array of an update service answer, or null when the answer has none.
const rapidjson::Value* UpdatesArray(rapidjson::Document& document, const std::string& body) {
    document.Parse(body.c_str(), body.size());
    if (document.HasParseError() || !document.IsObject())
        return nullptr;
    auto updates = document.FindMember("updates");
    if (updates == document.MemberEnd() || !updates->value.IsArray())
        return nullptr;
    return &updates->value;
}

}  // namespace

KestromBackend::KestromBackend(CloudSettings settings) : mSettings(std::move(settings)) {}

KestromBackend::~KestromBackend() {
    std::shared_future<void> task;
    {
        std::lock_guard<std::mutex> lock(mBetaTaskMutex);
        task = mBetaTask;
    }
    if (task.valid()) {
        task.wait_until(std::chrono::steady_clock::now() + 5s);
    }
    {
        std::lock_guard<std::mutex> lock(mProgressMutex);
        mProgress = nullptr;
    }
    std::shared_ptr<support::HttpRequest> request;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        request.swap(mCurrentRequest);
    }
}

void KestromBackend::Take(std::atomic<bool>& flag) {
    bool expected = false;
    while (!flag.compare_exchange_weak(expected, true)) {
        expected = false;
        std::this_thread::sleep_for(10ms);
    }
}

void KestromBackend::Stop() {
    if (!mRunning.exchange(false))
        return;
    Take(mResponseBusy);
    Take(mDownloadBusy);
    {
        std::lock_guard<std::mutex> lock(mProgressMutex);
        mProgress = nullptr;
    }
    mDownloadBusy = false;
    mResponseBusy = false;
    // A request still running is cancelled (its answer would be dropped now): the quit waits
    // neither for it nor for a beta query that waits for it.
    std::shared_ptr<support::HttpRequest> request;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        request.swap(mCurrentRequest);
    }
}

std::shared_ptr<support::HttpRequest> KestromBackend::MakeRequest(const std::string& url,
                                                                  const std::vector<std::string>& roots,
                                                                  const std::string& commonName) {
    auto request = std::make_shared<support::HttpRequest>(url, 10, 30, 300, true, 0);
    if (!roots.empty())
        request->set_trusted_certificates(roots);
    if (!commonName.empty())
        request->set_expected_common_name(commonName);
    request->set_ssl_verification_enabled(true);
    std::shared_ptr<support::HttpRequest> previous;
    {
        std::lock_guard<std::mutex> lock(mRequestMutex);
        previous = mCurrentRequest;
        mCurrentRequest = request;
    }
    // Releasing the previous request (outside the lock) cancels it when it still runs.
    previous.reset();
    return request;
}

std::shared_ptr<support::HttpRequest> KestromBackend::MakeRequest(const std::string& url, bool releaseChannel) {
    return releaseChannel ? MakeRequest(url, mSettings.releaseServiceRoots, mSettings.releaseServiceCommonName)
                          : MakeRequest(url, mSettings.testServiceRoots, mSettings.testServiceCommonName);
}

template <typename Handler>
void KestromBackend::Send(const std::shared_ptr<support::HttpRequest>& request, std::atomic<bool>& busy,
                          Handler handler) {
    std::weak_ptr<KestromBackend> weakSelf = weak_from_this();
    if (weakSelf.expired())
        throw std::bad_weak_ptr();
    std::atomic<bool>* busyFlag = &busy;
    request->do_get(
        [weakSelf, busyFlag, handler](const HttpRequestError& error, const IHttpResponse& response) mutable {
            auto self = weakSelf.lock();
            // A request replaced by a newer one is dropped without an answer.
            if (!self || error.get_code() == HttpRequestError::CANCELED || !self->mRunning)
                return;
            Take(*busyFlag);
            if (self->mRunning)
                handler(*self, error, response);
            *busyFlag = false;
        });
}

std::string KestromBackend::MakeUpdateUrl(const std::string& appVersion, bool releaseChannel, bool beta,
                                          bool notes) const {
    const uint32_t build = BuildNumber(appVersion);
    std::string url = releaseChannel ? mSettings.releaseUpdateBase + "/v1/checkUpdate?"
                                     : mSettings.testUpdateBase + "/deviceupdate/v1/checkUpdate?";
    url += "deviceTypeId=" + mSettings.deviceType + (beta ? "-beta" : "");
    url += "&version=";
    url += notes ? std::to_string(static_cast<int32_t>(build) - 1) : std::to_string(build);
    return url;
}

std::string KestromBackend::MakeBetaUrl(const std::string& supportCode) const {
    return mSettings.betaAccessBase + "/lomrBetaWhitelist?supportCode=" + EncodeQueryValue(supportCode);
}

bool KestromBackend::GetUpdates(const std::string& appVersion, bool releaseChannel, const std::string& supportCode,
                                std::optional<std::chrono::seconds> finishWithin, UpdatesCompletion completion) {
    if (!mRunning)
        return false;
    if (supportCode.empty() || mBetaQueried) {
        GetUpdates(appVersion, releaseChannel, mBetaUser.load(), finishWithin, completion);
        return true;
    }
    std::optional<std::chrono::steady_clock::time_point> deadline;
    if (finishWithin)
        deadline = std::chrono::steady_clock::now() + *finishWithin;
    // An unanswered beta query leaves the user on the release list; the check itself still runs
    // and answers once.
    return StartBetaTask(supportCode, BetaQueryBound(finishWithin),
                         [appVersion, releaseChannel, deadline, completion](KestromBackend& self, bool) {
                             self.GetUpdates(appVersion, releaseChannel, self.mBetaUser.load(), TimeLeft(deadline),
                                             completion);
                         });
}

bool KestromBackend::GetReleaseNotes(const std::string& appVersion, bool releaseChannel, const std::string& supportCode,
                                     NotesCompletion completion) {
    if (!mRunning)
        return false;
    if (supportCode.empty() || mBetaQueried) {
        GetReleaseNotes(appVersion, releaseChannel, mBetaUser.load(), completion);
        return true;
    }
    return StartBetaTask(supportCode, std::nullopt,
                         [appVersion, releaseChannel, completion](KestromBackend& self, bool) {
                             self.GetReleaseNotes(appVersion, releaseChannel, self.mBetaUser.load(), completion);
                         });
}

bool KestromBackend::StartBetaTask(const std::string& supportCode, std::optional<std::chrono::seconds> finishWithin,
                                   std::function<void(KestromBackend&, bool)> followUp) {
    std::lock_guard<std::mutex> lock(mBetaTaskMutex);
    // A task whose query was dropped unanswered (cancelled by a later request) has ended without
    // learning anything; a new one may ask again instead of refusing beta users for good.
    if (mBetaTask.valid() && mBetaTask.wait_for(0s) != std::future_status::ready)
        return false;
    auto finished = std::make_shared<std::promise<void>>();
    mBetaTask = finished->get_future().share();
    std::weak_ptr<KestromBackend> weakSelf = weak_from_this();
    std::thread([weakSelf, supportCode, finishWithin, followUp, finished] {
        std::shared_future<bool> outcome;
        if (auto self = weakSelf.lock())
            outcome = self->FetchBetaStatus(supportCode, finishWithin);
        bool answered = false;
        try {
            answered = outcome.valid() && outcome.get();
            if (outcome.valid()) {
                if (auto self = weakSelf.lock())
                    followUp(*self, answered);
            }
        } catch (const std::future_error&) {
            // The query was dropped without an answer: nothing is reported.
        }
        finished->set_value();
    }).detach();
    return true;
}

void KestromBackend::GetUpdates(const std::string& appVersion, bool releaseChannel, bool beta,
                                std::optional<std::chrono::seconds> finishWithin, UpdatesCompletion completion) {
    if (!mRunning)
        return;
    auto request = MakeRequest(MakeUpdateUrl(appVersion, releaseChannel, beta, false), releaseChannel);
    BoundRequest(*request, IUpdateClient::kConnectTimeout, finishWithin);
    Send(request, mResponseBusy,
         [completion](KestromBackend& self, const HttpRequestError& error, const IHttpResponse& response) {
             self.OnUpdatesAnswer(error, response, completion);
         });
}

void KestromBackend::GetReleaseNotes(const std::string& appVersion, bool releaseChannel, bool beta,
                                     NotesCompletion completion) {
    if (!mRunning) {
        completion(false, std::string());
        return;
    }
    const uint32_t build = BuildNumber(appVersion);
    auto request = MakeRequest(MakeUpdateUrl(appVersion, releaseChannel, beta, true), releaseChannel);
    request->set_connect_timeout(20);
    Send(request, mResponseBusy,
         [completion, build](KestromBackend& self, const HttpRequestError& error, const IHttpResponse& response) {
             self.OnNotesAnswer(error, response, build, completion);
         });
}

void KestromBackend::OnUpdatesAnswer(const HttpRequestError& error, const IHttpResponse& response,
                                     const UpdatesCompletion& completion) {
    if (Failed(error, response)) {
        Util::Log("Error calling getting updates, error code is %d and http status code is %d\n",
                  static_cast<int>(error.get_code()), response.get_status_code());
        completion(false, mBetaUser, {});
        return;
    }
    rapidjson::Document document;
    const rapidjson::Value* updates = UpdatesArray(document, response.get_body());
    if (updates == nullptr) {
        completion(false, mBetaUser, {});
        return;
    }
    std::vector<UpdateInfo> list;
    for (const rapidjson::Value& element : updates->GetArray()) {
        if (!element.IsObject())
            continue;
        auto version = element.FindMember("version");
        auto versionName = element.FindMember("versionName");
        auto binaryUrl = element.FindMember("binaryUrl");
        if (version == element.MemberEnd() || !version->value.IsNumber() || versionName == element.MemberEnd() ||
            !versionName->value.IsString() || binaryUrl == element.MemberEnd() || !binaryUrl->value.IsString()) {
            continue;
        }
        UpdateInfo info;
        info.index = static_cast<int32_t>(list.size());
        info.version = ReadUint32(version->value);
        info.versionName = versionName->value.GetString();
        info.binaryUrl = binaryUrl->value.GetString();
        info.md5 = ReadString(element, "md5");
        auto fileSize = element.FindMember("fileSize");
        if (fileSize != element.MemberEnd() && fileSize->value.IsNumber())
            info.fileSize = ReadUint32(fileSize->value);
        info.releaseNotes = ReadString(element, "releaseNotes");
        list.push_back(std::move(info));
    }
    completion(true, mBetaUser, list);
}

void KestromBackend::OnNotesAnswer(const HttpRequestError& error, const IHttpResponse& response, uint32_t build,
                                   const NotesCompletion& completion) {
    if (Failed(error, response)) {
        Util::Log("Error calling getting release notes, error code is %d and http status code is %d\n",
                  static_cast<int>(error.get_code()), response.get_status_code());
        completion(false, std::string());
        return;
    }
    rapidjson::Document document;
    const rapidjson::Value* updates = UpdatesArray(document, response.get_body());
    if (updates == nullptr) {
        completion(false, std::string());
        return;
    }
    std::string notes;
    for (const rapidjson::Value& element : updates->GetArray()) {
        if (!element.IsObject())
            continue;
        auto version = element.FindMember("version");
        if (version == element.MemberEnd() || !version->value.IsNumber())
            continue;
        const uint32_t number = ReadUint32(version->value);
        if (number == build || number == kAnyVersion) {
            notes = ReadString(element, "releaseNotes");
            break;
        }
    }
    completion(true, notes);
}

std::shared_future<bool> KestromBackend::FetchBetaStatus(const std::string& supportCode,
                                                         std::optional<std::chrono::seconds> finishWithin) {
    auto promise = std::make_shared<std::promise<bool>>();
    std::shared_future<bool> future = promise->get_future().share();
    if (!mRunning) {
        promise->set_value(false);
        return future;
    }
    auto request = MakeRequest(MakeBetaUrl(supportCode), mSettings.betaAccessRoots, mSettings.betaAccessCommonName);
    BoundRequest(*request, kBetaConnectTimeout, finishWithin);
    request->set_header("Content-Type", "application/json");
    std::weak_ptr<KestromBackend> weakSelf = weak_from_this();
    if (weakSelf.expired())
        throw std::bad_weak_ptr();
    request->do_get([weakSelf, promise](const HttpRequestError& error, const IHttpResponse& response) {
        auto self = weakSelf.lock();
        if (!self || error.get_code() == HttpRequestError::CANCELED)
            return;
        self->mBetaQueried = true;
        if (!self->mRunning)
            return;
        Take(self->mResponseBusy);
        if (self->mRunning)
            self->OnBetaAnswer(error, response, *promise);
        self->mResponseBusy = false;
    });
    return future;
}

void KestromBackend::OnBetaAnswer(const HttpRequestError& error, const IHttpResponse& response,
                                  std::promise<bool>& promise) {
    if (Failed(error, response)) {
        Util::Log("Error checking for beta access, error code is %d and http status code is %d\n",
                  static_cast<int>(error.get_code()), response.get_status_code());
        promise.set_value(false);
        return;
    }
    rapidjson::Document document;
    const std::string body = response.get_body();
    document.Parse(body.c_str(), body.size());
    if (document.HasParseError() || !document.IsObject()) {
        promise.set_value(false);
        return;
    }
    auto beta = document.FindMember("beta");
    if (beta == document.MemberEnd() || !beta->value.IsBool()) {
        promise.set_value(false);
        return;
    }
    mBetaUser = beta->value.GetBool();
    promise.set_value(true);
}

void KestromBackend::DownloadFile(const std::string& url, bool releaseChannel, const std::string& destinationPath,
                                  const std::string& md5, uint32_t size, DoneHandler done, ProgressHandler progress) {
    if (!mRunning)
        return;
    auto request = MakeRequest(url, releaseChannel);
    request->set_download_file_path(destinationPath);
    std::weak_ptr<KestromBackend> weakSelf = weak_from_this();
    request->set_progress_callback(
        [weakSelf](long long toDownload, long long downloaded, long long toUpload, long long uploaded) {
            if (auto self = weakSelf.lock())
                self->OnDownloadProgress(toDownload, downloaded, toUpload, uploaded);
        });
    request->set_md5_digest_enabled(!md5.empty());
    // The transfer ends as soon as the body outgrows the declared size (or the largest package).
    request->set_max_download_size(size != 0 && size < kMaxPackageSize ? size : kMaxPackageSize);
    {
        std::lock_guard<std::mutex> lock(mProgressMutex);
        mProgress = std::move(progress);
    }
    Send(request, mDownloadBusy,
         [destinationPath, md5, size, done](KestromBackend& self, const HttpRequestError& error,
                                            const IHttpResponse& response) {
             self.OnDownloadAnswer(error, response, destinationPath, md5, size, done);
         });
}

void KestromBackend::OnDownloadAnswer(const HttpRequestError& error, const IHttpResponse& response,
                                      const std::string& path, const std::string& md5, uint32_t size,
                                      const DoneHandler& done) {
    bool verified = false;
    if (Failed(error, response)) {
        Util::Log("Error downloading file, error code is %d and http status code is %d\n",
                  static_cast<int>(error.get_code()), response.get_status_code());
    } else if (!md5.empty() && response.get_md5_digest() != md5) {
        Util::Log("Error downloading file, md5 checksum validation failed\n");
    } else if (size != 0 && response.get_downloaded_size() != static_cast<int64_t>(size)) {
        Util::Log("Error downloading file, size validation failed\n");
    } else {
        verified = true;
    }
    // A file that failed its checks is removed, so that nothing can pick it up by mistake.
    if (!verified)
        std::remove(path.c_str());
    done(verified);
}

void KestromBackend::OnDownloadProgress(int64_t toDownload, int64_t downloaded, int64_t, int64_t) {
    if (!mRunning || toDownload == 0)
        return;
    // Busy flag before the handler's mutex, in the order Stop takes them.
    Take(mDownloadBusy);
    ProgressHandler progress;
    {
        std::lock_guard<std::mutex> lock(mProgressMutex);
        progress = mProgress;
    }
    if (mRunning && progress) {
        progress(static_cast<uint32_t>(static_cast<float>(downloaded) / static_cast<float>(toDownload) * 100.0f));
    }
    mDownloadBusy = false;
}

}  // namespace Backend
