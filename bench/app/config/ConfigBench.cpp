// Configuration hot paths: start-up load of config.json, the save after a change, the hash of a
// file of the size of a real configuration and the idle 33 ms tick.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "Source/Config/ConfigHash.h"
#include "common/files/ScratchFolder.h"
#include "Source/Config/DefaultConfiguration.h"

namespace {

using namespace Corvane::Config;

using corvane::test::ScratchFolder;

// One configuration whose config.json and .cfg hold the defaults.
struct SavedDefaults {
    ScratchFolder folder;
    std::shared_ptr<Configuration> configuration = CreateDefaultConfiguration(folder.path());
    SavedDefaults() {
        configuration->Load();
        configuration->Save(true);
    }
};

void BM_BuildDefaultConfiguration(benchmark::State& state) {
    ScratchFolder folder;
    for (auto _ : state) {
        benchmark::DoNotOptimize(CreateDefaultConfiguration(folder.path()));
    }
}
BENCHMARK(BM_BuildDefaultConfiguration)->Unit(benchmark::kMicrosecond);

// Read, parse, read into the tree and check the hash file.
void BM_LoadDefaults(benchmark::State& state) {
    SavedDefaults saved;
    for (auto _ : state) {
        saved.configuration->Load();
    }
}
BENCHMARK(BM_LoadDefaults)->Unit(benchmark::kMicrosecond);

void BM_ValidateOrResetDefaults(benchmark::State& state) {
    SavedDefaults saved;
    for (auto _ : state) {
        saved.configuration->ValidateOrReset();
    }
}
BENCHMARK(BM_ValidateOrResetDefaults)->Unit(benchmark::kMicrosecond);

// The text and its hash, as Save builds them, without the disk.
void BM_SerialiseAndHashDefaults(benchmark::State& state) {
    SavedDefaults saved;
    for (auto _ : state) {
        const std::string text = saved.configuration->ToText();
        benchmark::DoNotOptimize(ConfigHash(text));
    }
}
BENCHMARK(BM_SerialiseAndHashDefaults)->Unit(benchmark::kMicrosecond);

// Both files written to temporary files, flushed to disk and renamed.
void BM_SaveDefaults(benchmark::State& state) {
    SavedDefaults saved;
    for (auto _ : state) {
        saved.configuration->Save(true);
    }
}
BENCHMARK(BM_SaveDefaults)->Unit(benchmark::kMicrosecond);

void BM_LoadValidateSaveDefaults(benchmark::State& state) {
    SavedDefaults saved;
    for (auto _ : state) {
        saved.configuration->Load();
        saved.configuration->ValidateOrReset();
        saved.configuration->Save(false);
    }
}
BENCHMARK(BM_LoadValidateSaveDefaults)->Unit(benchmark::kMicrosecond);

// What the update timer costs when nothing changed.
void BM_IdleSaveTick(benchmark::State& state) {
    SavedDefaults saved;
    for (auto _ : state) {
        saved.configuration->Save(false);
    }
}
BENCHMARK(BM_IdleSaveTick);

void BM_Hash60KB(benchmark::State& state) {
    std::string text(60 * 1024, '\0');
    for (size_t i = 0; i < text.size(); ++i) {
        text[i] = static_cast<char>(" {}\":,0123456789abcdefABCDEF\n"[i % 30]);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(ConfigHash(text));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_Hash60KB)->Unit(benchmark::kMicrosecond);

}  // namespace
