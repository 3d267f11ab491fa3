// The online services' hot paths: an analytics event built, completed and turned into its JSON
// text (the worker serialises every queued event once per post), and a remote-control command
// parsed, queued and carried out, with the status text every change sends to the clients.

#include "Source/Analytics/AnalyticsEvent.h"
#include "Source/Analytics/EventTable.h"
#include "Source/Platform/Executor.h"
#include "Source/Remote/IRemoteControlledApp.h"
#include "Source/Remote/PublicControl.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>
#include <string>

namespace {

class NoUserProperties : public Analytics::IUserPropertySink {
public:
    void SetUserPropertyInteger(const char*, int64_t) override {}
    void RefreshUserProperties(const std::string&) override {}
    void UpdateGroupProperties(int32_t) override {}
};

// What the client adds to every event when it queues it, with a typical set of changed
// user properties.
void Complete(Analytics::AnalyticsEvent& event, uint64_t time) {
    Analytics::AnalyticsEvent::Value properties(rapidjson::kObjectType);
    auto& allocator = event.GetAllocator();
    properties.AddMember("sync_brightness", Analytics::AnalyticsEvent::Value(0.75), allocator);
    properties.AddMember("video_preset", Analytics::AnalyticsEvent::Value("High", allocator), allocator);
    event.SetUserProperties(properties);
    event.SetString("app_version", "2.5.0.7");
    event.SetString("os_name", "debian");
    event.SetString("os_version", "12");
    event.SetString("language", "English");
    event.SetString("device_model", "Unknown model");
    event.SetString("device_manufacturer", "Unknown manufacturer");
    event.SetString("ip", "$remote");
    event.SetString("device_id", "89c60bf3-0c97-6678-4ca9-1d537c6f18c7");
    event.SetInteger("time", static_cast<int64_t>(time));
    event.SetString("session_id", "1765000000123");
}

const Analytics::EventArguments& SyncStopArguments() {
    static const Analytics::EventArguments arguments = {
        "User", int64_t{1834221}, 59.94, "Video Player", "browser \"tab\"", 0.0125, "video", false};
    return arguments;
}

// A completed "syncing_stop" event serialised again, as a retried batch does.
void BM_AnalyticsEventToJson(benchmark::State& state) {
    NoUserProperties sink;
    auto event = Analytics::EventTable::Build(18, sink, SyncStopArguments());
    Complete(*event, 1765000004567);
    size_t bytes = event->ToJson().size();
    for (auto _ : state) {
        std::string text = event->ToJson();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_AnalyticsEventToJson);

// One event's whole road on the reporting and worker threads: built from the table, completed,
// serialised the first time (with its insert id).
void BM_AnalyticsEventBuildCompleteSerialise(benchmark::State& state) {
    NoUserProperties sink;
    uint64_t time = 1765000004567;
    for (auto _ : state) {
        auto event = Analytics::EventTable::Build(18, sink, SyncStopArguments());
        Complete(*event, ++time);
        std::string text = event->ToJson();
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_AnalyticsEventBuildCompleteSerialise);

// An application that accepts every change and reports it, as the real one does.
class BenchApp : public Corvane::IRemoteControlledApp {
public:
    bool IsConnected() const override { return true; }
    bool IsStreaming() const override { return true; }
    int GetAppMode() const override { return mode; }
    int GetPreset() const override { return preset; }
    float GetGroupBrightness() const override { return 0.5f; }
    float GetStreamingBrightness() const override { return gain; }
    void SetStreaming(bool, int, bool, bool) override {}
    void SetAppMode(int value) override { mode = value; }
    void SetPreset(int value) override { preset = value; }
    void SetStartupAppMode() override {}
    void ChangeBrightness(float delta) override { gain += delta; }
    void SetSelectedAreaEnabled(bool, bool) override {}
    bool IsPublicControlEnabled() const override { return false; }
    unsigned int GetPublicControlPort() const override { return 0; }

    int mode = 3;
    int preset = 1;
    float gain = 1.0f;
};

QCoreApplication& Application() {
    static int argc = 1;
    static char name[] = "app_bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* application =
        QCoreApplication::instance() != nullptr ? nullptr : new QCoreApplication(argc, argv);
    return application != nullptr ? *application : *QCoreApplication::instance();
}

// A command from its text to its effect on the application: parse, check, queue, and the
// executor's main-thread pass that carries it out.
void BM_RemoteCommandParseAndDispatch(benchmark::State& state) {
    Application();
    auto app = std::make_shared<BenchApp>();
    auto executor = std::make_shared<Util::Executor>();
    Corvane::PublicControl control;
    control.Init(app, executor);
    const QString commands[] = {
        QStringLiteral(R"({"command":"set_intensity","data":{"intensity":"high"}})"),
        QStringLiteral(R"({"command":"inc_bri","data":{"step":5}})"),
        QStringLiteral(R"({"command":"set_app_mode","data":{"mode":"games"}})"),
        QStringLiteral(R"({"command":"inc_bri","data":{"step":-5}})"),
    };
    size_t next = 0;
    for (auto _ : state) {
        control.OnProcessMessage(commands[next++ % 4]);
        executor->RunMainThreadTasks();
    }
    benchmark::DoNotOptimize(app->gain);
}
BENCHMARK(BM_RemoteCommandParseAndDispatch);

// The status text sent to every client on each change.
void BM_RemoteStatusMessage(benchmark::State& state) {
    Application();
    auto app = std::make_shared<BenchApp>();
    Corvane::PublicControl control;
    control.Init(app, std::make_shared<Util::Executor>());
    std::string message;
    for (auto _ : state) {
        message.clear();
        control.BuildStateMessage(message);
        benchmark::DoNotOptimize(message.data());
    }
}
BENCHMARK(BM_RemoteStatusMessage);

}  // namespace
