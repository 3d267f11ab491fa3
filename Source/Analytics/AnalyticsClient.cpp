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
    while (!machineId.empty() && (machineId.back() == '\n' || machineId.back() == ' ')) machineId.pop_back();
    if (!machineId.empty()) return machineId;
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

AnalyticsSettings AnalyticsSettings::Defaults() {
    AnalyticsSettings settings;
    if (const char* key = std::getenv("CORVANE_ANALYTICS_API_KEY")) settings.apiKey = key;
    // A loopback peer in place of the service, for tests and the demo.
    settings.roots = Backend::AnalyticsRoots();
    if (const char* host = std::getenv("CORVANE_ANALYTICS_HOST"); host != nullptr && host[0] != '\0') {
        settings.ingestionHost = host;
        // Such a peer has a certificate of its own: CORVANE_ANALYTICS_ROOTS names its root (a PEM
        // file). Without the host override the pinned roots always stay.
        if (const char* rootsFile = std::getenv("CORVANE_ANALYTICS_ROOTS"); rootsFile != nullptr && rootsFile[0] != '\0') {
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
    : m_host(std::move(host)),
      m_identity(std::move(identity)),
      m_settings(std::move(settings)),
      m_appVersion(std::move(appVersion)),
      m_pendingUserProperties(rapidjson::kObjectType) {
    // The session is set first, so that a crash recorded before any client existed (session 0)
    // is reported in the current session.
    m_sessionId = NowMs();
    PauseCrashHook();
    ReportPreviousCrash();
    g_sessionId = m_sessionId;
    ResumeCrashHook();

    m_exitMarkerPath = Util::GetAppDataFolder() + "/.exit";
    ReportPreviousExit();
    RefreshUserProperties("device");

    if (agreement && !m_settings.apiKey.empty()) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sendingAllowed = true;
    }
    m_wakeUp.notify_one();
    m_worker = std::thread([this] { ThreadMethod(); });
}

AnalyticsClient::~AnalyticsClient() {
    std::shared_ptr<PostOutcome> inFlight;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_running = false;
        m_queue.clear();
        inFlight = m_inFlight;
    }
    m_wakeUp.notify_all();
    if (inFlight) {
        {
            std::lock_guard<std::mutex> lock(inFlight->mutex);
            inFlight->abandoned = true;
        }
        inFlight->done.notify_all();
    }
    m_worker.join();
}

uint64_t AnalyticsClient::NowMs() {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::system_clock::now().time_since_epoch())
                                     .count());
}

void AnalyticsClient::ReportPreviousCrash() {
    const std::string path = Util::GetAppDataFolder() + "/crash";
    bool exists = false;
    ReadWholeFile(path, exists);
    if (!exists) return;
    CrashReport report;
    const bool sameVersion = !m_host.previousRunSameVersion || m_host.previousRunSameVersion();
    if (sameVersion && ReadCrashReport(path, report)) {
        m_crashSignature = report.signature;
        m_crashDumpPath = report.dumpPath;
        if (m_crashDumpPath.empty() && m_host.pendingCrashReport) m_crashDumpPath = m_host.pendingCrashReport();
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
    const std::string text = ReadWholeFile(m_exitMarkerPath, exists);
    if (!exists) return;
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
    std::remove(m_exitMarkerPath.c_str());
}

void AnalyticsClient::WriteExitMarker() {
    // Replaced whole (temporary file, then rename): a full disk leaves the previous marker, never an empty one.
    const std::string text = "{\"time\":" + std::to_string(NowMs()) + ",\"session_id\":" + std::to_string(m_sessionId) + "}";
    Corvane::Config::WriteFileAtomically(m_exitMarkerPath, text.data(), text.size(), 0600);
}

std::string AnalyticsClient::GetDeviceId() {
    if (!m_deviceId.empty()) return m_deviceId;
    std::string stored = m_host.loadDeviceId ? m_host.loadDeviceId() : std::string();
    if (!stored.empty()) {
        m_deviceId = stored;
        return m_deviceId;
    }
    std::string source = Util::GetMacAddress();
    if (source.empty()) source = FallbackDeviceText();
    m_deviceId = MakeAnonymousId(source);
    if (m_host.storeDeviceId) m_host.storeDeviceId(m_deviceId);
    return m_deviceId;
}

void AnalyticsClient::SetUserProperty(const char* name, AnalyticsEvent::Value& value) {
    auto member = m_pendingUserProperties.FindMember(name);
    if (member != m_pendingUserProperties.MemberEnd()) {
        member->value = value;
        return;
    }
    m_pendingUserProperties.AddMember(AnalyticsEvent::Value(name, m_allocator), value, m_allocator);
}

void AnalyticsClient::SetUserPropertyText(const char* name, const std::string& text) {
    AnalyticsEvent::Value value(text.c_str(), static_cast<rapidjson::SizeType>(text.size()), m_allocator);
    SetUserProperty(name, value);
}

void AnalyticsClient::SetUserPropertyInteger(const char* name, int64_t number) {
    AnalyticsEvent::Value value(number);
    SetUserProperty(name, value);
}

void AnalyticsClient::RefreshUserProperties(const std::string& what) {
    if (m_host.refreshUserProperties) m_host.refreshUserProperties(what, *this);
}

void AnalyticsClient::UpdateGroupProperties(int32_t index) {
    if (m_host.updateGroupProperties) m_host.updateGroupProperties(index, *this);
}

void AnalyticsClient::TrackEvent(size_t id, const EventArguments& arguments) {
    if (id == kExitEvent) {
        WriteExitMarker();
        return;
    }
    auto event = EventTable::Build(id, *this, arguments);
    if (event) Enqueue(std::move(event), 0, 0);
}

void AnalyticsClient::Enqueue(std::unique_ptr<AnalyticsEvent> event, uint64_t time, uint64_t session) {
    event->SetUserProperties(m_pendingUserProperties);
    m_pendingUserProperties.SetObject();
    event->SetString("app_version", m_appVersion);
    event->SetString("os_name", m_identity.osName);
    event->SetString("os_version", m_identity.osVersion);
    event->SetString("language", m_identity.language);
    event->SetString("device_model", m_identity.deviceModel);
    event->SetString("device_manufacturer", m_identity.deviceManufacturer);
    event->SetString("ip", "$remote");
    const std::string deviceId = GetDeviceId();
    if (!deviceId.empty()) event->SetString("device_id", deviceId);
    if (time == 0) {
        time = NowMs();
        const uint64_t last = g_lastEventTime.load();
        if (time <= last) time = last + 1;
        g_lastEventTime = time;
    }
    event->SetInteger("time", static_cast<int64_t>(time));
    event->SetString("session_id", std::to_string(session != 0 ? session : m_sessionId));
    const std::string bridgeId = m_host.activeBridgeId ? m_host.activeBridgeId() : std::string();
    if (!bridgeId.empty()) {
        AnalyticsEvent::Value groups(rapidjson::kObjectType);
        const std::string anonymous = MakeAnonymousId(bridgeId);
        groups.AddMember("bridge_id", AnalyticsEvent::Value(anonymous.c_str(), event->GetAllocator()),
                         event->GetAllocator());
        event->SetGroups(groups);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(std::shared_ptr<AnalyticsEvent>(std::move(event)));
        ++m_wakeUps;
        // Without a limit, a long spell without delivery would grow the queue for good.
        while (m_queue.size() > m_settings.maxQueue) m_queue.pop_front();
    }
    m_wakeUp.notify_one();
}

void AnalyticsClient::Flush() {
    // Without a key there is no project to post to: the events are kept, never sent.
    if (m_settings.apiKey.empty()) return;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sendingAllowed = true;
        ++m_wakeUps;
    }
    m_wakeUp.notify_one();
}

size_t AnalyticsClient::QueuedEvents() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_queue.size();
}

bool AnalyticsClient::Post(const std::string& body) {
    auto outcome = std::make_shared<PostOutcome>();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_running) return false;
        m_inFlight = outcome;
    }
    const std::string host = m_settings.ingestionHost;
    const std::string commonName = !m_settings.commonName.empty() ? m_settings.commonName : host.substr(0, host.find(':'));
    auto request = std::make_shared<support::HttpRequest>("https://" + host + "/2/httpapi", 10, 30, 300, true, 0);
    request->set_trusted_certificates(m_settings.roots);
    request->set_expected_common_name(commonName);
    request->set_content_type("application/json");
    request->do_post(body, nullptr, [outcome](const support::HttpRequestError& error, const support::IHttpResponse& response) {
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
        std::lock_guard<std::mutex> lock(m_mutex);
        m_inFlight.reset();
    }
    return success;
}

void AnalyticsClient::ThreadMethod() {
    Util::SetThreadName(nullptr, "Analytics");
    while (m_running) {
        std::vector<std::shared_ptr<AnalyticsEvent>> batch;
        uint64_t wakeUpsBefore = 0;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // Checked under the lock: a destructor that ran since the loop's test has already
            // notified, and waiting now would never end.
            if (!m_running) break;
            if (!m_sendingAllowed || m_queue.empty() || m_settings.apiKey.empty()) {
                m_wakeUp.wait(lock);
                continue;
            }
            wakeUpsBefore = m_wakeUps;
            for (const auto& event : m_queue) {
                if (batch.size() >= m_settings.maxBatch) break;
                batch.push_back(event);
            }
        }
        std::string events = "[";
        for (size_t i = 0; i < batch.size(); ++i) {
            if (i > 0) events += ",";
            events += batch[i]->ToJson();
        }
        events += "]";
        const std::string body = "{\"api_key\":\"" + m_settings.apiKey + "\",\"events\":" + events + "}";

        const bool posted = Post(body);
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_running) break;
        if (posted) {
            // Events queued meanwhile (and those dropped for the limit) stay for the next batch.
            for (const auto& sent : batch) {
                if (!m_queue.empty() && m_queue.front() == sent) m_queue.pop_front();
            }
        } else {
            m_wakeUp.wait_for(lock, m_settings.backOff, [&] { return m_wakeUps != wakeUpsBefore || !m_running; });
        }
    }
}

}  // namespace Analytics
