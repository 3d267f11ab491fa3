#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/http/LoopbackHttpResponder.h"
#include "support/http/CurlHttpClient.h"
#include "support/http/HttpClientRequest.h"
#include "support/http/HttpRequest.h"

namespace {

using Clock = std::chrono::steady_clock;
using corvane::test::LoopbackHttpResponder;
using support::CurlHttpClient;
using support::HttpClientRequest;
using support::HttpRequestError;
using support::IHttpResponse;

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// One peer for the whole run, so every case measures against the same responder.
LoopbackHttpResponder& responder() {
    static LoopbackHttpResponder instance;
    return instance;
}

HttpClientRequest get_record(const std::string& url) {
    HttpClientRequest record;
    record.url = url;
    record.method = "GET";
    record.connect_timeout = 5;
    record.timeout = 20;
    return record;
}

// Counts final callbacks and lets the bench wait for them.
class Finals {
public:
    support::HttpResponseCallback callback() {
        return [this](const HttpRequestError& error, const IHttpResponse& response) {
            if (error.get_message() == "request on going stream") {
                return;
            }
            {
                std::lock_guard<std::mutex> lock(mutex);
                ++count;
                if (error.get_code() != HttpRequestError::SUCCESS || response.get_status_code() != 200) {
                    ++failures;
                }
            }
            changed.notify_all();
        };
    }

    void wait(int expected) {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return count >= expected; });
    }

    int failed() {
        std::lock_guard<std::mutex> lock(mutex);
        return failures;
    }

private:
    std::mutex mutex;
    std::condition_variable changed;
    int count = 0;
    int failures = 0;
};

// Runs `count` GETs one after the other on the client; true when all succeeded.
bool run_sequential(CurlHttpClient& client, const std::string& url, int count) {
    Finals finals;
    for (int i = 0; i < count; ++i) {
        void* handle = client.execute(get_record(url), finals.callback());
        finals.wait(i + 1);
        client.cancel(handle);
    }
    return finals.failed() == 0;
}

// The curl command-line tool fetching the URL `count` times in one process, and so over one
// kept-alive connection; the wall time of the whole run in seconds, or a negative value when the
// tool failed.
double run_curl_tool(const std::string& url, int count) {
    const std::string config = "/tmp/corvane-http-bench-" + std::to_string(::getpid()) + ".curlrc";
    {
        std::ofstream out(config);
        for (int i = 0; i < count; ++i) {
            out << "url = \"" << url << "\"\noutput = \"/dev/null\"\n";
        }
    }
    const std::string command = "curl --silent --show-error --fail --config " + config;
    const auto start = Clock::now();
    const int status = std::system(command.c_str());
    const double elapsed = seconds_since(start);
    std::filesystem::remove(config);
    return status == 0 ? elapsed : -1.0;
}

// Sequential keep-alive GETs of one client next to the curl tool doing the same requests.
// Targets: >= 1000 requests/s, and at most 1.5 times the tool's time. The machine's load
// changes over a run, so the two take turns in rounds of `count` requests, in the order
// client, tool, tool, client; the tool's process start (a few ms) counts against it.
void BM_HttpSequentialKeepAliveGetVsCurlTool(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string url = responder().url("/ok");
    CurlHttpClient client;
    run_sequential(client, url, 50);  // warm-up: the connection is open before timing
    double client_seconds = 0;
    double tool_seconds = 0;
    int client_connections = 0;
    int tool_connections = 0;
    bool ok = true;
    const auto client_round = [&] {
        const int connections_before = responder().connections();
        const auto start = Clock::now();
        ok = run_sequential(client, url, count) && ok;
        client_seconds += seconds_since(start);
        client_connections += responder().connections() - connections_before;
    };
    const auto tool_round = [&] {
        const int connections_before = responder().connections();
        const double tool = run_curl_tool(url, count);
        ok = tool >= 0 && ok;
        tool_seconds += std::max(tool, 0.0);
        tool_connections += responder().connections() - connections_before;
    };
    for (auto _ : state) {
        client_round();
        tool_round();
        tool_round();
        client_round();
    }
    const double requests = 2.0 * static_cast<double>(state.iterations()) * count;
    state.counters["client_req_per_s"] = requests / client_seconds;
    state.counters["curl_tool_req_per_s"] = tool_seconds > 0 ? requests / tool_seconds : 0;
    state.counters["time_vs_curl_tool"] = tool_seconds > 0 ? client_seconds / tool_seconds : 0;
    state.counters["client_new_connections"] = client_connections;
    state.counters["curl_tool_connections"] = tool_connections;
    if (!ok) {
        state.SkipWithError("a request failed");
    }
}
BENCHMARK(BM_HttpSequentialKeepAliveGetVsCurlTool)->Arg(2500)->Iterations(3)->UseRealTime()->Unit(
    benchmark::kMillisecond);

// 256 GETs started at once on a fresh client (so 256 new connections); the time until the last
// final callback. Target: < 2 s.
void BM_Http256ConcurrentGets(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string url = responder().url("/ok");
    double worst = 0;
    double total = 0;
    bool ok = true;
    for (auto _ : state) {
        CurlHttpClient client;
        Finals finals;
        std::vector<void*> handles;
        handles.reserve(static_cast<size_t>(count));
        const auto start = Clock::now();
        for (int i = 0; i < count; ++i) {
            handles.push_back(client.execute(get_record(url), finals.callback()));
        }
        finals.wait(count);
        const double elapsed = seconds_since(start);
        state.SetIterationTime(elapsed);
        worst = std::max(worst, elapsed);
        total += elapsed;
        ok = finals.failed() == 0 && ok;
        for (void* handle : handles) {
            client.cancel(handle);
        }
    }
    state.counters["mean_ms"] = 1000 * total / static_cast<double>(state.iterations());
    state.counters["worst_ms"] = 1000 * worst;
    if (!ok) {
        state.SkipWithError("a request failed");
    }
}
BENCHMARK(BM_Http256ConcurrentGets)->Arg(256)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

// Time `cancel` takes for a transfer whose request the peer holds unanswered; cancel returns
// once the CANCELED callback has run. Target: < 50 ms.
void BM_HttpCancelLatency(benchmark::State& state) {
    CurlHttpClient client;
    const std::string url = responder().url("/hold");
    double worst = 0;
    double total = 0;
    bool ok = true;
    for (auto _ : state) {
        Finals finals;
        const int seen = responder().requests();
        void* handle = client.execute(get_record(url), finals.callback());
        ok = responder().wait_for_requests(seen + 1, std::chrono::seconds(5)) && ok;
        const auto start = Clock::now();
        client.cancel(handle);
        const double elapsed = seconds_since(start);
        state.SetIterationTime(elapsed);
        worst = std::max(worst, elapsed);
        total += elapsed;
    }
    state.counters["mean_ms"] = 1000 * total / static_cast<double>(state.iterations());
    state.counters["worst_ms"] = 1000 * worst;
    if (!ok) {
        state.SkipWithError("the peer never saw a request");
    }
}
BENCHMARK(BM_HttpCancelLatency)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

int open_descriptors() {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        ++count;
    }
    return count;
}

long resident_kib() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return -1;
}

// Runs `count` GETs through the full request layer, each on a new request object, one at a time.
bool run_requests(const std::string& url, int count) {
    Finals finals;
    for (int i = 0; i < count; ++i) {
        support::HttpRequest request(url, 5, 20, 20, false, 0);
        request.do_get(finals.callback());
        finals.wait(i + 1);
    }
    return finals.failed() == 0;
}

// Open descriptors and resident memory before and after 10 000 requests, after a warm-up that
// lets the allocator and the connection cache settle. Target: no growth.
void BM_HttpResourcesOver10000Requests(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const std::string url = responder().url("/ok");
    support::HttpRequest::set_default_http_client(std::make_shared<CurlHttpClient>());
    bool ok = run_requests(url, 1000);
    const int descriptors_before = open_descriptors();
    const long rss_before = resident_kib();
    for (auto _ : state) {
        ok = run_requests(url, count) && ok;
    }
    state.counters["fd_before"] = descriptors_before;
    state.counters["fd_growth"] = open_descriptors() - descriptors_before;
    state.counters["rss_before_kib"] = static_cast<double>(rss_before);
    state.counters["rss_growth_kib"] = static_cast<double>(resident_kib() - rss_before);
    state.counters["req_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
                                                     benchmark::Counter::kIsRate);
    support::HttpRequest::set_default_http_client(nullptr);
    if (!ok) {
        state.SkipWithError("a request failed");
    }
}
BENCHMARK(BM_HttpResourcesOver10000Requests)->Arg(10000)->Iterations(1)->UseRealTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
