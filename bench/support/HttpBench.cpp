#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <curl/curl.h>
#include <time.h>

// The packaged library is built with these switches; the declarations must match it.
#define CPPHTTPLIB_OPENSSL_SUPPORT
#define CPPHTTPLIB_ZLIB_SUPPORT
#define CPPHTTPLIB_BROTLI_SUPPORT
#include <httplib.h>

#include "common/http/LoopbackHttpResponder.h"
#include "support/execution/QueueDispatcher.h"
#include "support/http/BlockingQueue.h"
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

// CPU time of the whole process (every thread, the in-process peers included), in seconds.
double process_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + 1e-9 * static_cast<double>(now.tv_nsec);
}

// Wall and process CPU time of a stretch of work.
struct Spent {
    double wall = 0;
    double cpu = 0;

    Spent& operator+=(const Spent& other) {
        wall += other.wall;
        cpu += other.cpu;
        return *this;
    }
};

template <typename Work>
Spent measure(Work&& work) {
    const auto start = Clock::now();
    const double cpu_start = process_cpu_seconds();
    work();
    return Spent{seconds_since(start), process_cpu_seconds() - cpu_start};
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

// The build tree is the folder above the binary's bin/; its cache names the source tree.
std::string source_dir(const std::filesystem::path& build_dir) {
    std::ifstream cache(build_dir / "CMakeCache.txt");
    const std::string key = "CMAKE_HOME_DIRECTORY:INTERNAL=";
    std::string line;
    while (std::getline(cache, line)) {
        if (line.rfind(key, 0) == 0) {
            return line.substr(key.size());
        }
    }
    return {};
}

// The test PKI in the build tree, made by the project's script (as the TLS tests do).
std::string bench_pki_dir() {
    static const std::string dir = [] {
        const std::filesystem::path build_dir = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
        const std::string folder = (build_dir / "testpki-http-bench").string();
        const std::string command = "bash " + source_dir(build_dir) + "/tools/testpki/make-test-pki.sh " + folder +
                                    " bridge-a >/dev/null 2>&1";
        return std::system(command.c_str()) == 0 ? folder : std::string();
    }();
    return dir;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A TLS responder for the HTTPS rounds: answers every GET with 200 "ok" and keeps connections
// alive. Unlike the tests' peer it sends without Nagle's delay, which would otherwise hold each
// TLS reply for the client's delayed acknowledgement (40 ms) and hide everything measured here.
class LoopbackTlsResponder {
public:
    LoopbackTlsResponder(const std::string& certificate, const std::string& key) : _server(certificate.c_str(), key.c_str()) {
        _server.set_tcp_nodelay(true);
        _server.set_keep_alive_max_count(1000000);
        _server.set_keep_alive_timeout(5);
        _server.Get("/ok", [](const httplib::Request&, httplib::Response& response) {
            response.set_content("ok", "text/plain");
        });
        _port = _server.bind_to_any_port("127.0.0.1");
        _thread = std::thread([this] { _server.listen_after_bind(); });
        // stop() does nothing before the loop runs, so wait for it (no signal to wait on).
        for (int i = 0; i < 10000 && _port > 0 && !_server.is_running(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    ~LoopbackTlsResponder() {
        _server.stop();
        _thread.join();
    }
    LoopbackTlsResponder(const LoopbackTlsResponder&) = delete;
    LoopbackTlsResponder& operator=(const LoopbackTlsResponder&) = delete;

    bool ok() const { return _port > 0; }
    int port() const { return _port; }

private:
    httplib::SSLServer _server;
    int _port = 0;
    std::thread _thread;
};

// One peer per scheme for the whole run. HTTPS goes to a TLS peer presenting a leaf for the name
// "bridge-a", reached by its address as the SDK's callers reach a bridge.
struct SchemePeer {
    std::string url;          // what the SDK is given
    std::string common_name;  // empty for HTTP
    std::string root_pem;     // trusted root for HTTPS
    std::string root_path;
    int port = 0;
};

const SchemePeer& scheme_peer(bool https) {
    static const SchemePeer http_peer = [] {
        SchemePeer peer;
        peer.url = responder().url("/ok");
        peer.port = responder().port();
        return peer;
    }();
    static std::unique_ptr<LoopbackTlsResponder> tls;
    static const SchemePeer https_peer = [] {
        SchemePeer peer;
        const std::string dir = bench_pki_dir();
        if (dir.empty()) {
            return peer;
        }
        tls = std::make_unique<LoopbackTlsResponder>(dir + "/leaf-bridge-a.pem", dir + "/leaf-bridge-a.key");
        if (!tls->ok()) {
            return peer;
        }
        peer.port = tls->port();
        peer.url = "https://127.0.0.1:" + std::to_string(peer.port) + "/ok";
        peer.common_name = "bridge-a";
        peer.root_path = dir + "/root-p256.pem";
        peer.root_pem = read_file(peer.root_path);
        return peer;
    }();
    return https ? https_peer : http_peer;
}

size_t discard_body(char*, size_t size, size_t count, void* body) {
    static_cast<std::string*>(body)->append(size * count, ' ');
    return size * count;
}

// The reference: one libcurl easy handle on the calling thread, reused for every GET, so its
// connection (and TLS session) is kept alive, with the same checks the SDK makes (for HTTPS:
// the peer verified against the same root, the name checked, the connection made to the address).
class PlainEasyHandle {
public:
    explicit PlainEasyHandle(const SchemePeer& peer) : _handle(curl_easy_init()) {
        curl_easy_setopt(_handle, CURLOPT_WRITEFUNCTION, &discard_body);
        curl_easy_setopt(_handle, CURLOPT_WRITEDATA, &_body);
        curl_easy_setopt(_handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(_handle, CURLOPT_CONNECTTIMEOUT, 5L);
        curl_easy_setopt(_handle, CURLOPT_TIMEOUT, 20L);
        if (peer.common_name.empty()) {
            curl_easy_setopt(_handle, CURLOPT_URL, peer.url.c_str());
            return;
        }
        const std::string port = ":" + std::to_string(peer.port);
        _url = "https://" + peer.common_name + port + "/ok";
        _connect_to = curl_slist_append(nullptr, (peer.common_name + port + ":127.0.0.1").c_str());
        curl_easy_setopt(_handle, CURLOPT_URL, _url.c_str());
        curl_easy_setopt(_handle, CURLOPT_CONNECT_TO, _connect_to);
        curl_easy_setopt(_handle, CURLOPT_CAINFO, peer.root_path.c_str());
        curl_easy_setopt(_handle, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    }
    ~PlainEasyHandle() {
        curl_easy_cleanup(_handle);
        curl_slist_free_all(_connect_to);
    }
    PlainEasyHandle(const PlainEasyHandle&) = delete;
    PlainEasyHandle& operator=(const PlainEasyHandle&) = delete;

    bool get() {
        _body.clear();
        long status = 0;
        const CURLcode result = curl_easy_perform(_handle);
        curl_easy_getinfo(_handle, CURLINFO_RESPONSE_CODE, &status);
        return result == CURLE_OK && status == 200;
    }

private:
    CURL* _handle;
    curl_slist* _connect_to = nullptr;
    std::string _url;
    std::string _body;
};

HttpClientRequest scheme_record(const SchemePeer& peer) {
    HttpClientRequest record = get_record(peer.url);
    if (!peer.common_name.empty()) {
        record.common_name = peer.common_name;
        record.trusted_certificates = {peer.root_pem};
    }
    return record;
}

// The plain easy handle of `PlainEasyHandle` behind the SDK's three hand-offs: the caller queues
// each GET to a worker thread (the client's queue, waited on as the client's worker waits), the
// worker performs it and posts the outcome to the process-wide dispatcher, whose callback wakes
// the caller. No multi handle, no request set-up: what the threading alone adds to a GET here.
class EasyHandleBehindHandOffs {
public:
    explicit EasyHandleBehindHandOffs(const SchemePeer& peer) : _easy(peer), _worker([this] { run(); }) {}
    ~EasyHandleBehindHandOffs() {
        _queue.push_back(Job::Stop);
        _worker.join();
    }
    EasyHandleBehindHandOffs(const EasyHandleBehindHandOffs&) = delete;
    EasyHandleBehindHandOffs& operator=(const EasyHandleBehindHandOffs&) = delete;

    // One GET, returning once its callback has run on the dispatcher.
    bool get() {
        _queue.push_back(Job::Get);
        std::unique_lock<std::mutex> lock(_mutex);
        _changed.wait(lock, [this] { return _done; });
        _done = false;
        return _ok;
    }

private:
    enum class Job { None, Get, Stop };

    void run() {
        for (;;) {
            _queue.wait_for_data(&_idle_spin);
            const Job job = _queue.pop_front();
            if (job == Job::Stop) {
                return;
            }
            const bool ok = _easy.get();
            _dispatcher.post([this, ok] {
                {
                    std::lock_guard<std::mutex> lock(_mutex);
                    _ok = ok;
                    _done = true;
                }
                _changed.notify_all();
            });
        }
    }

    PlainEasyHandle _easy;
    support::BlockingQueue<Job> _queue;
    support::HandOffSpin _idle_spin{std::chrono::microseconds(100), std::chrono::microseconds(250)};
    std::mutex _mutex;
    std::condition_variable _changed;
    bool _done = false;
    bool _ok = false;
    // Destroyed before what its callbacks use: it waits for a callback still running.
    support::QueueDispatcher _dispatcher{true};
    std::thread _worker;
};

// Sequential keep-alive GETs through the SDK's client (caller, worker and dispatcher threads)
// next to a plain easy handle doing the same GETs on one thread, against the same peer, and next
// to that easy handle behind the SDK's three thread hand-offs (the floor of the threading). They
// take turns in rounds of `count` requests (SDK, plain, hand-offs, hand-offs, plain, SDK) so that
// the machine's load falls on all alike. Also the CPU time of the whole process per request.
// Target: time_vs_easy_handle <= 1.5.
void BM_HttpKeepAliveGetVsEasyHandle(benchmark::State& state) {
    const bool https = state.range(0) != 0;
    const int count = static_cast<int>(state.range(1));
    const SchemePeer& peer = scheme_peer(https);
    if (peer.url.empty()) {
        state.SkipWithError("the test PKI could not be generated");
        return;
    }
    const HttpClientRequest record = scheme_record(peer);
    CurlHttpClient client;
    PlainEasyHandle easy(peer);
    EasyHandleBehindHandOffs handed_off(peer);
    bool ok = true;
    const auto sdk_round = [&] {
        Finals finals;
        const Spent spent = measure([&] {
            for (int i = 0; i < count; ++i) {
                void* handle = client.execute(record, finals.callback());
                finals.wait(i + 1);
                client.cancel(handle);
            }
        });
        ok = finals.failed() == 0 && ok;
        return spent;
    };
    const auto easy_round = [&] {
        return measure([&] {
            for (int i = 0; i < count; ++i) {
                ok = easy.get() && ok;
            }
        });
    };
    const auto handed_off_round = [&] {
        return measure([&] {
            for (int i = 0; i < count; ++i) {
                ok = handed_off.get() && ok;
            }
        });
    };
    // Warm-up: the connections open and the allocator settled before timing.
    sdk_round();
    easy_round();
    handed_off_round();
    Spent sdk;
    Spent plain;
    Spent floor;
    for (auto _ : state) {
        sdk += sdk_round();
        plain += easy_round();
        floor += handed_off_round();
        floor += handed_off_round();
        plain += easy_round();
        sdk += sdk_round();
    }
    const double requests = 2.0 * static_cast<double>(state.iterations()) * count;
    state.counters["sdk_us_per_req"] = 1e6 * sdk.wall / requests;
    state.counters["easy_us_per_req"] = 1e6 * plain.wall / requests;
    state.counters["handoffs_us_per_req"] = 1e6 * floor.wall / requests;
    state.counters["sdk_cpu_us_per_req"] = 1e6 * sdk.cpu / requests;
    state.counters["easy_cpu_us_per_req"] = 1e6 * plain.cpu / requests;
    state.counters["handoffs_cpu_us_per_req"] = 1e6 * floor.cpu / requests;
    state.counters["time_vs_easy_handle"] = sdk.wall / plain.wall;
    state.counters["handoffs_vs_easy_handle"] = floor.wall / plain.wall;
    if (!ok) {
        state.SkipWithError("a request failed");
    }
}
BENCHMARK(BM_HttpKeepAliveGetVsEasyHandle)
    ->ArgNames({"https", "requests"})
    ->Args({0, 1000})
    ->Args({1, 1000})
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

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
