#pragma once

#include "Source/Analytics/AnalyticsEvent.h"
#include "Source/Analytics/EventArgument.h"
#include "Source/Analytics/EventTable.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Analytics {

// Where and how the events are posted. The host name and key are settings; tests point them at
// a loopback peer with its own root.
struct AnalyticsSettings {
    std::string ingestionHost = "api2.amplitude.com";  // host, optionally ":port"
    std::string apiKey;                                // 32 lower-case hexadecimal characters
    std::vector<std::string> roots;                    // pinned roots of the ingestion service
    std::string commonName;                            // empty: the host name without the port
    std::chrono::milliseconds backOff{10000};          // wait after a failed post
    size_t maxBatch = 500;                             // events per post
    size_t maxQueue = 10000;                           // oldest events are dropped beyond it

    // The defaults, with the key of CORVANE_ANALYTICS_API_KEY (without one nothing is sent) and
    // the host of CORVANE_ANALYTICS_HOST when it is set; with the test switches on, the root of
    // CORVANE_ANALYTICS_ROOTS then replaces the pinned ones.
    static AnalyticsSettings Defaults(bool testSwitches);
};

// The texts every event carries about the system.
struct AnalyticsIdentity {
    std::string osName;
    std::string osVersion;
    std::string language;
    std::string deviceModel = "Unknown model";
    std::string deviceManufacturer = "Unknown manufacturer";
};

class AnalyticsClient;

// What the client needs of the rest of the program; every member may be left empty.
struct AnalyticsHost {
    std::function<std::string()> activeBridgeId;
    std::function<std::string()> loadDeviceId;  // the stored AnalyticsId3
    std::function<void(const std::string&)> storeDeviceId;
    // Whether the configuration was written by this version (or holds none).
    std::function<bool()> previousRunSameVersion;
    std::function<std::string()> pendingCrashReport;
    std::function<void(const std::string& what, AnalyticsClient&)> refreshUserProperties;
    std::function<void(int32_t index, AnalyticsClient&)> updateGroupProperties;
};

// Collects usage events and posts them in batches to the ingestion service from its worker
// thread "Analytics", once the user has agreed. Failed batches are posted again after a
// back-off. The previous run's exit and crash are reported at construction.
// TrackEvent, Flush and the property setters belong to the GUI thread.
class AnalyticsClient : public IUserPropertySink {
public:
    AnalyticsClient(AnalyticsHost host, bool agreement, AnalyticsIdentity identity, AnalyticsSettings settings,
                    std::string appVersion);
    ~AnalyticsClient() override;
    AnalyticsClient(const AnalyticsClient&) = delete;
    AnalyticsClient& operator=(const AnalyticsClient&) = delete;

    void TrackEvent(size_t id, const EventArguments& arguments = {});
    void Flush();
    std::string GetDeviceId();

    const std::string& GetCrashDumpPath() const { return mCrashDumpPath; }
    uint64_t GetCrashSignature() const { return mCrashSignature; }
    uint64_t GetSessionId() const { return mSessionId; }

    void SetUserProperty(const char* name, AnalyticsEvent::Value& value);
    void SetUserPropertyText(const char* name, const std::string& text);
    void SetUserPropertyInteger(const char* name, int64_t value) override;
    void RefreshUserProperties(const std::string& what) override;
    void UpdateGroupProperties(int32_t index) override;
    // "group_is_linked_to_zone" when the selected area changes or is linked to a zone.
    void UpdateLinkedToZoneProperty() { RefreshUserProperties("group_is_linked_to_zone"); }
    // "scenes_count" when the scene cards are rebuilt.
    void UpdateScenesCount() { RefreshUserProperties("scenes_count"); }

    // What the next event will carry as "user_properties".
    const AnalyticsEvent::Value& PendingUserProperties() const { return mPendingUserProperties; }
    // The number of events waiting to be sent.
    size_t QueuedEvents();

private:
    struct PostOutcome;

    void Enqueue(std::unique_ptr<AnalyticsEvent> event, uint64_t time, uint64_t session);
    void ReportPreviousCrash();
    void ReportPreviousExit();
    void WriteExitMarker();
    bool Post(const std::string& body);
    void ThreadMethod();
    static uint64_t NowMs();

    const AnalyticsHost mHost;
    const AnalyticsIdentity mIdentity;
    const AnalyticsSettings mSettings;
    const std::string mAppVersion;
    std::string mExitMarkerPath;
    std::string mDeviceId;
    std::string mCrashDumpPath;
    uint64_t mCrashSignature = 0;
    uint64_t mSessionId = 0;
    AnalyticsEvent::Allocator mAllocator;
    AnalyticsEvent::Value mPendingUserProperties;

    std::mutex mMutex;
    std::condition_variable mWakeUp;
    std::deque<std::shared_ptr<AnalyticsEvent>> mQueue;
    bool mSendingAllowed = false;
    // Counts enqueues and flushes, so that one that comes while a post runs still ends the back-off.
    uint64_t mWakeUps = 0;
    std::atomic<bool> mRunning{true};
    std::shared_ptr<PostOutcome> mInFlight;
    std::thread mWorker;
};

}  // namespace Analytics
