#include "Source/Analytics/AnalyticsClient.h"

#include "Source/Analytics/AnonymousId.h"
#include "Source/Analytics/CrashMarker.h"
#include "Source/Backend/PinnedRoots.h"
#include "Source/Config/AtomicFile.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Installation.h"
#include "Source/Platform/Log.h"
#include "Source/Platform/NetworkInfo.h"
#include "support/helpers/Digest.h"
#include "support/http/HttpRequest.h"

#include <rapidjson/document.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

namespace Analytics {

namespace {

constexpr size_t kExitEvent = 5;
constexpr size_t kCrashEvent = 30;
constexpr size_t kTracePartSize = 1024;

std::string ReadWholeFile(const std::string& path, bool& exists) {
    std::ifstream file(path, std::ios::binary);
    exists = static_cast<bool>(file);
    return exists ? std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()) : std::string();
}

// A stable text of this computer when it has no Ethernet address, so that such computers do not
// all share one id: the system's machine id, or failing that a random text (stored with the id).
std::string FallbackDeviceText() {
    bool exists = false;
    std::string machineId = ReadWholeFile("/etc/machine-id", exists);
    while (!machineId.empty() && (machineId.back() == '\n' || machineId.back() == ' '))
        machineId.pop_back();
    if (!machineId.empty())
        return machineId;
    std::random_device random;
    return std::to_string(random()) + "-" + std::to_string(random()) + "-" + std::to_string(random());
}

}  // namespace

// The outcome of one post, shared with the HTTP layer's completion, which may outlive the client.
struct AnalyticsClient::PostOutcome {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    int errorCode = 0;
    int status = 0;
};

AnalyticsSettings AnalyticsSettings::Defaults(bool testSwitches) {
    AnalyticsSettings settings;
    if (const char* key = std::getenv("CORVANE_ANALYTICS_API_KEY"))
        settings.apiKey = key;
    // A loopback peer in place of the service, for tests and the demo.
    settings.roots = Backend::AnalyticsRoots();
    if (const char* host = std::getenv("CORVANE_ANALYTICS_HOST"); host != nullptr && host[0] != '\0') {
        settings.ingestionHost = host;
        // Such a peer has a certificate of its own: with the test switches on,
        // CORVANE_ANALYTICS_ROOTS names its root (a PEM file). Otherwise the pinned roots stay.
        if (const char* rootsFile = testSwitches ? std::getenv("CORVANE_ANALYTICS_ROOTS") : nullptr;
            rootsFile != nullptr && rootsFile[0] != '\0') {
            bool exists = false;
            const std::string pem = ReadWholeFile(rootsFile, exists);
            if (exists && !pem.empty()) {
                settings.roots = {pem};
            }
        }
    }
    return settings;
}

AnalyticsClient::AnalyticsClient(AnalyticsHost host, bool agreement, AnalyticsIdentity identity,
                                 AnalyticsSettings settings, std::string appVersion)
    : mHost(std::move(host)),
      mIdentity(std::move(identity)),
      mSettings(std::move(settings)),
      mAppVersion(std::move(appVersion)),
      mPendingUserProperties(rapidjson::kObjectType) {
    // The session is set first, so that a crash recorded before any client existed (session 0)
    // is reported in the current session.
    mSessionId = NowMs();
    PauseCrashHook();
    ReportPreviousCrash();
    g_sessionId = mSessionId;
    ResumeCrashHook();

    mExitMarkerPath = Util::GetAppDataFolder() + "/.exit";
    ReportPreviousExit();
    RefreshUserProperties("device");

    if (agreement && !mSettings.apiKey.empty()) {
        std::lock_guard<std::mutex> lock(mMutex);
        mSendingAllowed = true;
    }
    mWakeUp.notify_one();
    mWorker = std::thread([this] { ThreadMethod(); });
}

AnalyticsClient::~AnalyticsClient() {
    std::shared_ptr<PostOutcome> inFlight;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mRunning = false;
        mQueue.clear();
        inFlight = mInFlight;
    }
    mWakeUp.notify_all();
    if (inFlight) {
        {
            std::lock_guard<std::mutex> lock(inFlight->mutex);
            inFlight->abandoned = true;
        }
        inFlight->done.notify_all();
    }
    mWorker.join();
}

uint64_t AnalyticsClient::NowMs() {
    return static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count());
}

void AnalyticsClient::ReportPreviousCrash() {
    const std::string path = Util::GetAppDataFolder() + "/crash";
    bool exists = false;
    ReadWholeFile(path, exists);
    if (!exists)
        return;
    CrashReport report;
    const bool sameVersion = !mHost.previousRunSameVersion || mHost.previousRunSameVersion();
    if (sameVersion && ReadCrashReport(path, report)) {
        mCrashSignature = report.signature;
        mCrashDumpPath = report.dumpPath;
        if (mCrashDumpPath.empty() && mHost.pendingCrashReport)
            mCrashDumpPath = mHost.pendingCrashReport();
        const std::string text = "sig: " + std::to_string(report.signal) + "\n" +
                                 "base address: " + std::to_string(report.baseAddress) + "\n" + report.trace;
        auto part = [&text](size_t index) {
            return index * kTracePartSize < text.size() ? text.substr(index * kTracePartSize, kTracePartSize)
                                                        : std::string();
        };
        auto event = EventTable::Build(kCrashEvent, *this, {part(0), part(1), part(2), report.signature});
        Enqueue(std::move(event), report.lastEventTime, report.sessionId);
    }
    std::remove(path.c_str());
}

void AnalyticsClient::ReportPreviousExit() {
    bool exists = false;
    const std::string text = ReadWholeFile(mExitMarkerPath, exists);
    if (!exists)
        return;
    rapidjson::Document document;
    document.Parse(text.c_str(), text.size());
    if (!text.empty() && !document.HasParseError() && document.IsObject()) {
        auto time = document.FindMember("time");
        auto session = document.FindMember("session_id");
        if (time != document.MemberEnd() && time->value.IsInt64() && session != document.MemberEnd() &&
            session->value.IsUint64()) {
            Enqueue(EventTable::Build(kExitEvent, *this, {}), static_cast<uint64_t>(time->value.GetInt64()),
                    session->value.GetUint64());
        }
    }
    std::remove(mExitMarkerPath.c_str());
}

void AnalyticsClient::WriteExitMarker() {
    // Replaced whole (temporary file, then rename): a full disk leaves the previous marker, never an empty one.
    const std::string text =
        "{\"time\":" + std::to_string(NowMs()) + ",\"session_id\":" + std::to_string(mSessionId) + "}";
    Corvane::Config::WriteFileAtomically(mExitMarkerPath, text.data(), text.size(), 0600);
}

std::string AnalyticsClient::GetDeviceId() {
    if (!mDeviceId.empty())
        return mDeviceId;
    std::string stored = mHost.loadDeviceId ? mHost.loadDeviceId() : std::string();
    if (!stored.empty()) {
        mDeviceId = stored;
        return mDeviceId;
    }
    std::string source = Util::GetMacAddress();
    if (source.empty())
        source = FallbackDeviceText();
    mDeviceId = MakeAnonymousId(source);
    if (mHost.storeDeviceId)
        mHost.storeDeviceId(mDeviceId);
    return mDeviceId;
}

void AnalyticsClient::SetUserProperty(const char* name, AnalyticsEvent::Value& value) {
    auto member = mPendingUserProperties.FindMember(name);
    if (member != mPendingUserProperties.MemberEnd()) {
        member->value = value;
        return;
    }
    mPendingUserProperties.AddMember(AnalyticsEvent::Value(name, mAllocator), value, mAllocator);
}

void AnalyticsClient::SetUserPropertyText(const char* name, const std::string& text) {
    AnalyticsEvent::Value value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), mAllocator);
    SetUserProperty(name, value);
}

void AnalyticsClient::SetUserPropertyInteger(const char* name, int64_t number) {
    AnalyticsEvent::Value value(number);
    SetUserProperty(name, value);
}

void AnalyticsClient::RefreshUserProperties(const std::string& what) {
    if (mHost.refreshUserProperties)
        mHost.refreshUserProperties(what, *this);
}

void AnalyticsClient::UpdateGroupProperties(int32_t index) {
    if (mHost.updateGroupProperties)
        mHost.updateGroupProperties(index, *this);
}

void AnalyticsClient::TrackEvent(size_t id, const EventArguments& arguments) {
    if (id == kExitEvent) {
        WriteExitMarker();
        return;
    }
    auto event = EventTable::Build(id, *this, arguments);
    if (event)
        Enqueue(std::move(event), 0, 0);
}

void AnalyticsClient::Enqueue(std::unique_ptr<AnalyticsEvent> event, uint64_t time, uint64_t session) {
    event->SetUserProperties(mPendingUserProperties);
    mPendingUserProperties.SetObject();
    event->SetString("app_version", mAppVersion);
    event->SetString("os_name", mIdentity.osName);
    event->SetString("os_version", mIdentity.osVersion);
    event->SetString("language", mIdentity.language);
    event->SetString("device_model", mIdentity.deviceModel);
    event->SetString("device_manufacturer", mIdentity.deviceManufacturer);
    event->SetString("ip", "$remote");
    const std::string deviceId = GetDeviceId();
    if (!deviceId.empty())
        event->SetString("device_id", deviceId);
    if (time == 0) {
        time = NowMs();
        const uint64_t last = g_lastEventTime.load();
        if (time <= last)
            time = last + 1;
        g_lastEventTime = time;
    }
    event->SetInteger("time", static_cast<int64_t>(time));
    event->SetString("session_id", std::to_string(session != 0 ? session : mSessionId));
    const std::string bridgeId = mHost.activeBridgeId ? mHost.activeBridgeId() : std::string();
    if (!bridgeId.empty()) {
        AnalyticsEvent::Value groups(rapidjson::kObjectType);
        const std::string anonymous = MakeAnonymousId(bridgeId);
        groups.AddMember("bridge_id", AnalyticsEvent::Value(anonymous.c_str(), event->GetAllocator()),
                         event->GetAllocator());
        event->SetGroups(groups);
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mQueue.push_back(std::shared_ptr<AnalyticsEvent>(std::move(event)));
        ++mWakeUps;
        // Without a limit, a long spell without delivery would grow the queue for good.
        while (mQueue.size() > mSettings.maxQueue)
            mQueue.pop_front();
    }
    mWakeUp.notify_one();
}

void AnalyticsClient::Flush() {
    // Without a key there is no project to post to: the events are kept, never sent.
    if (mSettings.apiKey.empty())
        return;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSendingAllowed = true;
        ++mWakeUps;
    }
    mWakeUp.notify_one();
}

size_t AnalyticsClient::QueuedEvents() {
    std::lock_guard<std::mutex> lock(mMutex);
    return mQueue.size();
}

bool AnalyticsClient::Post(const std::string& body) {
    auto outcome = std::make_shared<PostOutcome>();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mRunning)
            return false;
        mInFlight = outcome;
    }
    const std::string host = mSettings.ingestionHost;
    const std::string commonName =
        !mSettings.commonName.empty() ? mSettings.commonName : host.substr(0, host.find(':'));
    auto request = std::make_shared<support::HttpRequest>("https://" + host + "/2/httpapi", 10, 30, 300, true, 0);
    request->set_trusted_certificates(mSettings.roots);
    request->set_expected_common_name(commonName);
    request->set_content_type("application/json");
    request->do_post(body, nullptr,
                     [outcome](const support::HttpRequestError& error, const support::IHttpResponse& response) {
                         {
                             std::lock_guard<std::mutex> lock(outcome->mutex);
                             outcome->errorCode = static_cast<int>(error.get_code());
                             outcome->status = response.get_status_code();
                             outcome->finished = true;
                         }
                         outcome->done.notify_all();
                     });
    // The result or the client's shut-down ends the wait, whichever comes first.
    bool success = false;
    {
        std::unique_lock<std::mutex> lock(outcome->mutex);
        outcome->done.wait(lock, [&] { return outcome->finished || outcome->abandoned; });
        success = outcome->finished && outcome->errorCode == 0 && outcome->status == 200;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mInFlight.reset();
    }
    return success;
}

void AnalyticsClient::ThreadMethod() {
    Util::SetThreadName(nullptr, "Analytics");
    while (mRunning) {
        std::vector<std::shared_ptr<AnalyticsEvent>> batch;
        uint64_t wakeUpsBefore = 0;
        {
            std::unique_lock<std::mutex> lock(mMutex);
            // Checked under the lock: a destructor that ran since the loop's test has already
            // notified, and waiting now would never end.
            if (!mRunning)
                break;
            if (!mSendingAllowed || mQueue.empty() || mSettings.apiKey.empty()) {
                mWakeUp.wait(lock);
                continue;
            }
            wakeUpsBefore = mWakeUps;
            for (const auto& event : mQueue) {
                if (batch.size() >= mSettings.maxBatch)
                    break;
                batch.push_back(event);
            }
        }
        std::string events = "[";
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i > 0)
                events += ",";
            events += batch[i]->ToJson();
        }
        events += "]";
        const std::string body = "{\"api_key\":\"" + mSettings.apiKey + "\",\"events\":" + events + "}";

        const bool posted = Post(body);
        std::unique_lock<std::mutex> lock(mMutex);
        if (!mRunning)
            break;
        if (posted) {
            // Events queued meanwhile (and those dropped for the limit) stay for the next batch.
            for (const auto& sent : batch) {
                if (!mQueue.empty() && mQueue.front() == sent)
                    mQueue.pop_front();
            }
        } else {
            mWakeUp.wait_for(lock, mSettings.backOff, [&] { return mWakeUps != wakeUpsBefore || !mRunning; });
        }
    }
}

}  // namespace Analytics
