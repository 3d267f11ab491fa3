#include "Source/Platform/Executor.h"
#include "Source/Platform/Folders.h"
#include "Source/Platform/Log.h"
#include "common/files/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// The application log with logging on: each entry opens, writes and closes log.txt (standard
// output goes to /dev/null for the run).
void BM_LogEntry(benchmark::State& state) {
    const corvane::test::ScratchFolder folder;
    if (folder.path().empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    Util::SetAppDataFolderOverride(folder.path());
    Util::EnableLogging(true);
    std::fflush(stdout);
    const int savedStdout = dup(STDOUT_FILENO);
    std::freopen("/dev/null", "w", stdout);
    int counter = 0;
    for (auto _ : state) {
        Util::Log("[Bench::Log] No capture buffer produced for display %d, frame %d\n", 1, ++counter);
    }
    std::fflush(stdout);
    dup2(savedStdout, STDOUT_FILENO);
    close(savedStdout);
    Util::EnableLogging(false);
    Util::SetAppDataFolderOverride("");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogEntry);

// A dropped message while logging is off: the cost every disabled call site pays.
void BM_LogDisabled(benchmark::State& state) {
    Util::EnableLogging(false);
    for (auto _ : state) {
        Util::Log("[Bench::Log] dropped %d\n", 1);
    }
}
BENCHMARK(BM_LogDisabled);

// The update tick's executor pass with nothing queued.
void BM_ExecutorEmptyPass(benchmark::State& state) {
    Util::Executor executor;
    for (auto _ : state) {
        executor.RunMainThreadTasks();
    }
}
BENCHMARK(BM_ExecutorEmptyPass);

// A pass over work queued since the last tick: `range(0)` functions and as many actions.
class CountingAction : public Util::IExecute {
public:
    void Execute() override { ++count; }
    int count = 0;
};

void BM_ExecutorPass(benchmark::State& state) {
    Util::Executor executor;
    auto action = std::make_shared<CountingAction>();
    int functionsRun = 0;
    for (auto _ : state) {
        for (int64_t item = 0; item < state.range(0); ++item) {
            executor.QueueTask([&functionsRun] { ++functionsRun; });
            executor.QueueExecute(action);
        }
        executor.RunMainThreadTasks();
    }
    benchmark::DoNotOptimize(functionsRun);
    state.SetItemsProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_ExecutorPass)->Arg(1)->Arg(16)->Arg(256);

}  // namespace
