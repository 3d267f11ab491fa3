#include <benchmark/benchmark.h>

#include <string>

#include "support/helpers/AES256.h"
#include "support/helpers/Base64.h"
#include "support/helpers/Digest.h"

namespace {

constexpr std::size_t mebibyte = 1 << 20;

std::string sample_data() {
    std::string data(mebibyte, '\0');
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<char>((i * 131) ^ (i >> 7));
    }
    return data;
}

const std::string key(32, 'k');

void BM_Sha256OneMiB(benchmark::State& state) {
    const std::string data = sample_data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(support::sha256(data, false));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Sha256OneMiB)->Unit(benchmark::kMillisecond);

void BM_Md5OneMiB(benchmark::State& state) {
    const std::string data = sample_data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(support::md5(data, false));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Md5OneMiB)->Unit(benchmark::kMillisecond);

void BM_Aes256EncryptOneMiB(benchmark::State& state) {
    const std::string data = sample_data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(support::AES256::encrypt(key, data));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Aes256EncryptOneMiB)->Unit(benchmark::kMillisecond);

void BM_Aes256DecryptOneMiB(benchmark::State& state) {
    const std::string framed = support::AES256::encrypt(key, sample_data());
    for (auto _ : state) {
        benchmark::DoNotOptimize(support::AES256::decrypt(key, framed));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * (framed.size() - 1)));
}
BENCHMARK(BM_Aes256DecryptOneMiB)->Unit(benchmark::kMillisecond);

void BM_Base64EncodeOneMiB(benchmark::State& state) {
    const std::string data = sample_data();
    for (auto _ : state) {
        benchmark::DoNotOptimize(support::Base64::encode(data));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Base64EncodeOneMiB)->Unit(benchmark::kMillisecond);

}  // namespace
