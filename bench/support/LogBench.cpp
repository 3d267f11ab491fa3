#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <string_view>

#include "support/log/Log.h"

namespace {

using support::log::Component;
using support::log::Level;
using support::log::Log;
using support::log::LogLevel;

constexpr std::string_view message_start = "StreamBench: frame ";
constexpr std::string_view message_end = ", state streaming";

// Messages that reached the sink mixed with, or cut by, another thread's statement.
std::atomic<long long> broken_messages{0};

bool is_whole(const std::string& message) {
    if (message.size() <= message_start.size() + message_end.size() || !message.starts_with(message_start) ||
        !message.ends_with(message_end)) {
        return false;
    }
    const std::string_view number(message.data() + message_start.size(),
                                  message.size() - message_start.size() - message_end.size());
    return number.find_first_not_of("0123456789") == std::string_view::npos;
}

// The defaults (console at Info, file off) with a sink that only checks each message: measures
// building, timestamping and delivering a statement, not the terminal.
void install_null_sink(const benchmark::State&) {
    broken_messages = 0;
    Log::instance.configure_console(3, support::log::all_components);
    Log::instance.configure_file(0, support::log::all_components);
    Log::instance.set_sink([](const std::string& message, LogLevel) {
        if (!is_whole(message)) {
            broken_messages.fetch_add(1, std::memory_order_relaxed);
        }
    });
}

void remove_sink(const benchmark::State&) { Log::instance.set_sink({}); }

void BM_LogStatementNullSink(benchmark::State& state) {
    const std::string text = "streaming";
    int value = 0;
    for (auto _ : state) {
        Log::instance << Component::Stream << Level::Debug << "StreamBench: frame " << ++value << ", state "
                      << text << support::log::endl;
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        state.counters["broken_messages"] = static_cast<double>(broken_messages.load());
    }
}
BENCHMARK(BM_LogStatementNullSink)->Setup(install_null_sink)->Teardown(remove_sink);
BENCHMARK(BM_LogStatementNullSink)->Setup(install_null_sink)->Teardown(remove_sink)->Threads(4)->UseRealTime();

void BM_LogTimestamp(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(support::log::Logger::timestamp(false));
    }
}
BENCHMARK(BM_LogTimestamp);

}  // namespace
