#include <benchmark/benchmark.h>

#include <string>

#include "support/log/Log.h"

namespace {

using support::log::Component;
using support::log::Level;
using support::log::Log;
using support::log::LogLevel;

// The defaults (console at Info, file off) with a sink that drops everything: measures
// building, timestamping and delivering a statement, not the terminal.
void install_null_sink() {
    Log::instance.configure_console(3, support::log::all_components);
    Log::instance.configure_file(0, support::log::all_components);
    Log::instance.set_sink([](const std::string& message, LogLevel) { benchmark::DoNotOptimize(message.data()); });
}

void write_statement(int value, const std::string& text) {
    Log::instance << Component::Stream << Level::Debug << "StreamBench: frame " << value << ", state " << text
                  << support::log::endl;
}

void BM_LogStatementNullSink(benchmark::State& state) {
    if (state.thread_index() == 0) {
        install_null_sink();
    }
    const std::string text = "streaming";
    int value = 0;
    for (auto _ : state) {
        write_statement(++value, text);
    }
    state.SetItemsProcessed(state.iterations());
    if (state.thread_index() == 0) {
        Log::instance.set_sink({});
    }
}
BENCHMARK(BM_LogStatementNullSink);
BENCHMARK(BM_LogStatementNullSink)->Threads(4)->UseRealTime();

void BM_LogTimestamp(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(support::log::Logger::timestamp(false));
    }
}
BENCHMARK(BM_LogTimestamp);

}  // namespace
